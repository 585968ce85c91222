#pragma once

#include <QIcon>
#include <QString>

// The interface images shipped with the program, by name: "stulogo" is the
// resource ":/images/stulogo.svg" (or .png). Vector images stay sharp at any
// size.
namespace BundleImage {

// A null icon when there is no image of that name.
QIcon imageNamed(const QString &name);

} // namespace BundleImage
