// TImageList: a list of small images of one size that controls show by index (notebook page
// buttons, list views). Not owned by the controls that show it; they follow its destruction
// through QPointer. GUI thread.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* parent = nullptr, int width = 16, int height = 16)
        : QObject(parent), width_(width), height_(height)
    {
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(icons_.size()); }
    int Add(const QIcon& icon);
    void Clear();
    // The image at index; a null icon outside the list.
    QIcon Icon(int index) const { return index >= 0 && index < Count() ? icons_.at(index) : QIcon(); }

signals:
    void Changed();

private:
    QList<QIcon> icons_;
    int width_;
    int height_;
};
