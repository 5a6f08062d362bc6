#pragma once

#include <QLabel>

#include <memory>

class QMovie;

// A still picture that sizes itself to its picture and reports clicks.
class TImageView final : public QLabel {
    Q_OBJECT
public:
    explicit TImageView(QWidget *parent = nullptr);
    void SetPicture(const QPixmap &picture);

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// An animated GIF that sizes itself to its frames, repeats forever whatever loop count the file
// carries, and reports clicks.
class TGifView final : public QLabel {
    Q_OBJECT
public:
    explicit TGifView(QWidget *parent = nullptr);
    // A GIF from the file's bytes, never read again from disk; each frame is decoded once and kept
    // for the next loops. False when they are no GIF Qt can read, a frame is larger than the
    // picture bounds allow or the frames together past MaxAnimationPixels (AnimationProblem: such
    // a GIF shows its first frame still, see DecodeBanner); the view then keeps what it showed.
    bool LoadFromData(const QByteArray &data);
    bool Animating() const;

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool Take(std::unique_ptr<QMovie> movie);

    QMovie *FMovie = nullptr;
};
