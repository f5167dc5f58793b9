#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class TAnimate;

// The small borderless window shown while a long job runs: a status line, an animation and a
// progress bar. TdmUtils::progressbar drives it; it has no handlers of its own.
class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    TfrmProgress();

    QLabel* lblStatus;
    TAnimate* Animate;
    QProgressBar* pgbProgress;

    // The bar's position and range the way the system's progress bar keeps them: a position
    // outside the range is brought to its nearest end, also when the range changes.
    void definirPosicao(int posicao);
    void definirMinimo(int minimo);
    void definirMaximo(int maximo);
};

// The open progress window; null when none is open. There is never more than one.
extern TfrmProgress* frmProgress;
