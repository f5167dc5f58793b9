#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;
class TdmUtils;

// Asks for a recipient address the ERP does not have, and can store it on the client's or the
// supplier's record. Its mode is its tag: 0 free entry with a copy address, 1 the client's
// address, 2 the supplier's address; gIntAux is the client's or supplier's code.
class TfrmOpcEmail : public QDialog {
    Q_OBJECT

public:
    TfrmOpcEmail(TDM& dm, TdmUtils& utils, QWidget* parent = nullptr);

    int tag = 0;
    qint32 gIntAux = 0;

    QFrame* pnlEmails;
    QLabel* lblInfo;
    QLineEdit* edtEmail;
    QLabel* lblEmailCC;
    QLineEdit* edtEmailCC;
    QFrame* pnlBotoes;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

    // Shows the dialog in mode `tag` for the code `codigo` and returns what the address field
    // holds when it closes, whichever button closed it.
    static QString perguntar(TDM& dm, TdmUtils& utils, int tag, qint32 codigo);

protected:
    void showEvent(QShowEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void btnOKClick();
    // The address check on leaving an edit; false (message shown, focus back) when it fails.
    bool conferirAoSair(QLineEdit* edit);

    TDM& m_dm;
    TdmUtils& m_utils;
    QLineEdit* m_recusado = nullptr; // the edit whose text was refused last, until it changes
    bool m_recusando = false;        // while the refusal is shown and the focus put back
};
