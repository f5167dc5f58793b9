/*
 * Answers a request for a recipient with a message pointing to the management system, and returns
 * the empty text whatever the arguments.
 */
#include "mail/uForms.h"

#include "util/uUtils.h"

TdmForms* dmForms = nullptr;

TdmForms::TdmForms(TdmUtils& utils) : m_utils(utils) {}

QString TdmForms::formEnvioEmail(qint32 AQuemChamou, qint32 ACodDest, qint32 ATipo) {
    Q_UNUSED(AQuemChamou);
    Q_UNUSED(ACodDest);
    Q_UNUSED(ATipo);
    m_utils.exibeMsg(QStringLiteral("Para utilizar o Envio de Email utilize o Sistema Gerencial"),
                     QStringLiteral("Atenção"), false);
    return {};
}
