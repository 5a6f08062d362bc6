#include "widgets/ImageViews.h"

#include "widgets/Pictures.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QMovie>

namespace {
bool IsClick(QWidget &view, QMouseEvent &event) {
    return event.button() == Qt::LeftButton && view.rect().contains(event.position().toPoint());
}
} // namespace

TImageView::TImageView(QWidget *parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImageView::SetPicture(const QPixmap &picture) {
    setPixmap(picture);
    resize(picture.deviceIndependentSize().toSize());
}

void TImageView::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    if (IsClick(*this, *event))
        emit Clicked();
}

TGifView::TGifView(QWidget *parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

bool TGifView::LoadFromData(const QByteArray &data) {
    // Looked at without decoding: the movie below decodes the first frame, once.
    if (!AnimationProblem(data).empty())
        return false;
    auto movie = std::make_unique<QMovie>();
    auto *buffer = new QBuffer(movie.get()); // owned by the movie, which reads it in its first loop
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    movie->setDevice(buffer);
    // The animated view shows GIFs only, whatever else the bytes might decode as.
    movie->setFormat("gif");
    // Each frame decoded once and kept (the frames fit MaxAnimationPixels): uncached, the movie
    // decodes every frame again on every loop for as long as the window is open.
    movie->setCacheMode(QMovie::CacheAll);
    return Take(std::move(movie));
}

bool TGifView::Animating() const {
    return FMovie && FMovie->state() == QMovie::Running;
}

bool TGifView::Take(std::unique_ptr<QMovie> movie) {
    // A readable header is not enough: the first frame must decode.
    if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull())
        return false;
    if (FMovie) {
        FMovie->stop();
        FMovie->deleteLater();
    }
    movie->setParent(this);
    FMovie = movie.release();
    // A file that asks for a few loops would leave a dead banner: start over whenever it ends.
    connect(FMovie, &QMovie::finished, FMovie, &QMovie::start, Qt::QueuedConnection);
    setMovie(FMovie);
    resize(FMovie->currentPixmap().deviceIndependentSize().toSize());
    FMovie->start();
    return true;
}

void TGifView::mouseReleaseEvent(QMouseEvent *event) {
    QLabel::mouseReleaseEvent(event);
    if (IsClick(*this, *event))
        emit Clicked();
}
