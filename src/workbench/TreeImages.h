#pragma once
// The six pictures of the property tree, by their index (model/TreePictures.h).

#include <QIcon>

namespace corvane {

QIcon TreeImage(int index);

} // namespace corvane
