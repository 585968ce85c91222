/*
 * Rewrites a label through an AttributedString built from its plain characters. It keeps the font
 * and the vertical alignment, but forces white text, horizontal centring and the disabled state.
 */
#include "ui/KoCenterLabel.h"

#include "ui/AttributedString.h"

#include <QLabel>
#include <QTextDocumentFragment>

namespace KoCenterLabel {

namespace {

QString plainCharacters(const QLabel *label)
{
    // AutoText counts as rich only when Qt::mightBeRichText finds markup, the same test QLabel
    // itself uses for that format.
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

} // namespace

void centerText(QLabel *label)
{
    if (label->text().isEmpty())
        return;
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    AttributedString{plainCharacters(label), label->font(), Qt::white, Qt::AlignHCenter | vertical}.applyTo(label);
    label->setAutoFillBackground(false);
    label->setFrameShape(QFrame::NoFrame);
    label->setEnabled(false);
}

} // namespace KoCenterLabel
