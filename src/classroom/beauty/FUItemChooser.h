#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the face-effect panel asks of the beauty-filter manager: the item
// groups it shows and the choices a click makes.
class FUItemChooser
{
public:
    virtual ~FUItemChooser() = default;

    // Three groups of item names: props, expressions and gestures, face shapes.
    virtual QList<QStringList> itemsDataSource() const = 0;
    // The face-shape numbers of the shape group's items, in its order.
    virtual QList<int> faceShapes() const = 0;
    // Loads the named item into slot 1 (prop) or 2 (expression or gesture).
    virtual void loadItem(const QString &name, int index) = 0;
    virtual void destroyItemAtIndex(int index) = 0;
    virtual void setFaceShape(int faceShape) = 0;
    // The instruction shown with an item, or an empty text.
    virtual QString hintForItem(const QString &name) const = 0;
};
