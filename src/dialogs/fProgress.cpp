/*
 * Builds the progress window and keeps its bar's position inside its range. Both range setters end
 * in definirPosicao, so one clamping rule serves them all.
 */
#include "dialogs/fProgress.h"

#include "dialogs/Animacao.h"
#include "dialogs/Fontes.h"
#include "dialogs/Janelas.h"

#include <QLabel>
#include <QProgressBar>

TfrmProgress* frmProgress = nullptr;

TfrmProgress::TfrmProgress() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmProgress"));
    setFont(ui::tahoma(11));
    setFixedSize(323, 148);

    lblStatus = new QLabel(QStringLiteral("Mensagem da Progress Bar"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblStatus->setGeometry(8, 8, 307, 13);

    Animate = new TAnimate(this);
    Animate->setGeometry(8, 34, 272, 60);
    Animate->setStopFrame(22);

    pgbProgress = new QProgressBar(this);
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    pgbProgress->setGeometry(8, 123, 307, 17);
    pgbProgress->setTextVisible(false);
    pgbProgress->setRange(0, 100);
    pgbProgress->setValue(0);

    ui::centralizarNaTela(this);
}

void TfrmProgress::definirPosicao(int posicao) {
    // QProgressBar ignores a value outside its range: unclamped, 120 on a bar of 0 to 100 would
    // leave it where it was instead of full.
    pgbProgress->setValue(qBound(pgbProgress->minimum(), posicao, pgbProgress->maximum()));
}

void TfrmProgress::definirMinimo(int minimo) {
    const int posicao = pgbProgress->value();
    pgbProgress->setMinimum(minimo);
    definirPosicao(posicao);
}

void TfrmProgress::definirMaximo(int maximo) {
    // Read before the range changes, because QProgressBar resets itself when its value falls
    // outside the new range. With the bar at 80 and a new maximum of 50, the saved 80 becomes 50.
    const int posicao = pgbProgress->value();
    pgbProgress->setMaximum(maximo);
    definirPosicao(posicao);
}
