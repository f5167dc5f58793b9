#pragma once

#include <QString>

class TdmUtils;

// The ERP's shared forms module. In this program its recipient entry only points the user to
// the ERP's management module; it shows that through the message dialog, so it needs no widgets.
class TdmForms {
public:
    explicit TdmForms(TdmUtils& utils);

    // Shows where e-mails are sent from in the ERP and returns the empty text.
    QString formEnvioEmail(qint32 AQuemChamou, qint32 ACodDest, qint32 ATipo);

private:
    TdmUtils& m_utils;
};

extern TdmForms* dmForms;
