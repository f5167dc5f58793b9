/*
 * Plays short looping clips that are painted from theme icons. A timer steps a frame counter and
 * asks for a repaint, and the paint handler works out the whole picture from that counter, so no
 * drawing state is carried between frames. Choosing a clip rewinds it but does not start it. The
 * clip has to be chosen before playing is switched on, because activation without a clip only
 * stops the timer.
 */
#include "dialogs/Animacao.h"

#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <cmath>
#include <numbers>

namespace {

constexpr int kIcone = 32;
constexpr int kFolha = 22;
constexpr int kIntervaloMs = 70;

QPointF interpolar(QPointF de, QPointF para, double t) {
    return de + (para - de) * t;
}

void desenharLupa(QPainter& p, QPointF centro, const QColor& aro) {
    constexpr double kRaio = 9.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(aro, 4.0, Qt::SolidLine, Qt::RoundCap));
    // Unit vector at 45 degrees, down and to the right because y grows downwards; the handle
    // starts on the rim and is 10 pixels long.
    const QPointF direcao(std::cos(std::numbers::pi / 4), std::sin(std::numbers::pi / 4));
    p.drawLine(centro + direcao * kRaio, centro + direcao * (kRaio + 10.0));
    p.setPen(QPen(aro, 2.5));
    p.setBrush(QColor(170, 210, 255, 150));
    p.drawEllipse(centro, kRaio, kRaio);
    p.restore();
}

} // namespace

TAnimate::TAnimate(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Animate"));
    m_relogio.setInterval(kIntervaloMs);
    connect(&m_relogio, &QTimer::timeout, this, &TAnimate::avancar);
}

void TAnimate::setCommonAVI(TCommonAVI clip) {
    m_clip = clip;
    m_quadro = 0;
    if (m_clip == aviNone) {
        m_relogio.stop();
    }
    update();
}

void TAnimate::setActive(bool tocar) {
    if (tocar && m_clip != aviNone) {
        m_relogio.start();
    } else {
        m_relogio.stop();
    }
}

void TAnimate::setStopFrame(int quadro) {
    // At least 1, because the frame counter is taken modulo this value.
    m_quadroFinal = qMax(1, quadro);
}

void TAnimate::avancar() {
    m_quadro = (m_quadro + 1) % m_quadroFinal;
    update();
}

void TAnimate::paintEvent(QPaintEvent*) {
    if (m_clip == aviNone) {
        return;
    }
    QPainter p(this);
    const QIcon pasta =
        QIcon::fromTheme(QStringLiteral("folder"), style()->standardIcon(QStyle::SP_DirIcon));
    const QIcon folha = QIcon::fromTheme(QStringLiteral("text-x-generic"),
                                         style()->standardIcon(QStyle::SP_FileIcon));
    const QIcon lixeira =
        QIcon::fromTheme(QStringLiteral("user-trash"), style()->standardIcon(QStyle::SP_TrashIcon));

    // Runs from 0 on the first frame to 1 on the last: with 22 frames, frame 21 gives 21 / 21 = 1.
    // A single frame stays at 0 instead of dividing by zero.
    const double t = m_quadroFinal > 1 ? double(m_quadro) / (m_quadroFinal - 1) : 0.0;
    const int topo = (height() - kIcone) / 2;
    const QRect esquerda(16, topo, kIcone, kIcone);
    const QRect direita(width() - 16 - kIcone, topo, kIcone, kIcone);

    if (m_clip == aviFindFolder) {
        const QRect centro((width() - kIcone) / 2, topo, kIcone, kIcone);
        pasta.paint(&p, centro);
        // One full turn per loop, on a flat ellipse reaching 28 pixels sideways and 10 up and
        // down.
        const double angulo = 2.0 * std::numbers::pi * t;
        desenharLupa(
            p, QPointF(centro.center()) + QPointF(28.0 * std::cos(angulo), 10.0 * std::sin(angulo)),
            palette().color(QPalette::WindowText));
        return;
    }

    pasta.paint(&p, esquerda);
    (m_clip == aviDeleteFile ? lixeira : pasta).paint(&p, direita);
    // The sheet rises out of the left folder, arcs over and drops into the right one; into the
    // trash it shrinks away.
    const QPointF inicio = QPointF(esquerda.center()) + QPointF(kIcone / 2.0, 0);
    const QPointF fim = QPointF(direita.center()) - QPointF(kIcone / 2.0, 0);
    const QPointF passo = interpolar(inicio, fim, t) -
                          QPointF(0, std::sin(std::numbers::pi * t) * (height() / 2.0 - 6.0));
    double lado = kFolha;
    if (m_clip == aviDeleteFile && t > 0.75) {
        // The side shrinks linearly over the last quarter: at t = 1 it is 22 * (1 - 0.8) = 4.4
        // pixels.
        lado *= 1.0 - (t - 0.75) / 0.25 * 0.8;
    }
    folha.paint(&p, QRectF(passo.x() - lado / 2, passo.y() - lado / 2, lado, lado).toRect());
}
