#pragma once

// libcurl, which the SMTP and FTP clients are built on.
namespace net {

// Initialises libcurl for the whole program; call once in main before any transfer.
void inicializarCurl();

} // namespace net
