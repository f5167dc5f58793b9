#pragma once

#include <QTimer>
#include <QWidget>

// The short file-operation clips a user knows from the desktop's file manager.
enum TCommonAVI { aviNone, aviCopyFiles, aviDeleteFile, aviFindFolder };

// An animation control that plays one of the clips in a loop: a sheet flying from one folder to
// another (copy), a sheet flying from a folder into the trash (delete), a magnifier circling over
// a folder (find). Drawn with the desktop theme's folder, file and trash icons.
class TAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TAnimate(QWidget* parent = nullptr);

    TCommonAVI commonAVI() const { return m_clip; }
    void setCommonAVI(TCommonAVI clip);

    // Playing runs through the frames up to the stop frame and starts again. Without a clip there
    // is nothing to play and the control stays blank and still.
    bool active() const { return m_relogio.isActive(); }
    void setActive(bool tocar);

    int stopFrame() const { return m_quadroFinal; }
    void setStopFrame(int quadro);
    int quadroAtual() const { return m_quadro; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void avancar();

    QTimer m_relogio;
    TCommonAVI m_clip = aviNone;
    int m_quadro = 0;
    int m_quadroFinal = 22;
};
