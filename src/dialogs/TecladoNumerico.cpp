/*
 * Lays out keypad keys on a grid and edits the text of a line edit it does not own. Digits are
 * appended at the end, backspace drops the last character and Esc empties the field. The text is
 * replaced as a whole, so the cursor position and selection play no part. The comma key is created
 * but not connected here.
 */
#include "dialogs/TecladoNumerico.h"

#include "dialogs/Fontes.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr int kLargura = 73;
constexpr int kAlturaTecla = 50;
constexpr int kPassoColuna = 79;
constexpr int kPassoLinha = 53;
constexpr int kTopo = 6;

} // namespace

// The field is kept as a plain pointer, so it has to exist for as long as keys can be clicked.
TTecladoNumerico::TTecladoNumerico(QLineEdit* campo, int esquerda, bool comVirgula, QWidget* pai)
    : QFrame(pai), m_campo(campo) {
    setObjectName(QStringLiteral("pnlTeclado"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    const QFont fonte = ui::tahoma(35);
    const auto tecla = [this, &fonte, esquerda](const QString& nome, const QString& texto,
                                                int coluna, int linha, int colunas, int linhas) {
        auto* b = new QToolButton(this);
        b->setObjectName(nome);
        b->setText(texto);
        b->setFont(fonte);
        b->setFocusPolicy(Qt::NoFocus);
        // A key spanning several cells also covers the gaps between them: two columns are 73 + 79
        // = 152 pixels wide, three rows 50 + 2 * 53 = 156 high.
        b->setGeometry(esquerda + coluna * kPassoColuna, kTopo + linha * kPassoLinha,
                       kLargura + (colunas - 1) * kPassoColuna,
                       kAlturaTecla + (linhas - 1) * kPassoLinha);
        return b;
    };
    for (int d = 1; d <= 9; ++d) {
        // Rows count from the top but digits from the bottom: 1 has index 0 and lands in column 0,
        // row 2; 9 has index 8 and lands in column 2, row 0.
        const int indice = d - 1;
        btn[d] = tecla(QStringLiteral("btn%1").arg(d), QString::number(d), indice % 3,
                       2 - indice / 3, 1, 1);
    }
    btn[0] = tecla(QStringLiteral("btn0"), QStringLiteral("0"), 0, 3, comVirgula ? 2 : 3, 1);
    btnBackSpace = tecla(QStringLiteral("btnBackSpace"), QStringLiteral("<-"), 3, 0, 1, 1);
    btnEsc = tecla(QStringLiteral("btnEsc"), QStringLiteral("Esc"), 3, 1, 1, 3);
    if (comVirgula) {
        btnVirgula = tecla(QStringLiteral("btnVirgula"), QStringLiteral(","), 2, 3, 1, 1);
    }

    for (int d = 0; d <= 9; ++d) {
        connect(btn[d], &QToolButton::clicked, this, [this, d] { digitoClick(d); });
    }
    connect(btnBackSpace, &QToolButton::clicked, this, &TTecladoNumerico::btnBackSpaceClick);
    connect(btnEsc, &QToolButton::clicked, this, &TTecladoNumerico::btnEscClick);
}

void TTecladoNumerico::digitoClick(int digito) {
    m_campo->setText(m_campo->text() + QString::number(digito));
}

void TTecladoNumerico::btnBackSpaceClick() {
    // chopped must not be given more than the text's length, so an empty field removes 0
    // characters.
    m_campo->setText(m_campo->text().chopped(qMin<qsizetype>(1, m_campo->text().size())));
}

void TTecladoNumerico::btnEscClick() {
    m_campo->clear(); // clears only; the form stays open
}
