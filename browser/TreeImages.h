#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

// The image list of the category tree: four 16 x 16 pictures, painted here so that the program ships
// no picture files for them. Each is opaque, on the same pale blue ground.
class TreeImages
{
public:
    static constexpr int Count = 4;
    static constexpr int Side = 16;

    // 0 three glossy balls (no item uses it), 1 the segmented ball of the root item, 2 the clipboard
    // of snippet items, 3 the bracketed bars of category items. Any other index gives a null image.
    static QImage image(int index);

    // All four as icons, in index order. Needs a QGuiApplication, as every QPixmap does.
    static QList<QIcon> icons();
};
