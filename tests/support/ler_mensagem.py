#!/usr/bin/python3
"""Prints, as JSON, what a mail reader sees in one received message (.eml) and its envelope
(.json sidecar of the test SMTP server): headers decoded, addresses, parts in order with their
decoded content. Uses Python's own e-mail parser, independent of the program's MIME writer."""
import base64
import email
import email.policy
import json
import sys


def enderecos(mensagem, nome):
    cabecalho = mensagem[nome]
    if cabecalho is None:
        return None
    return [[a.display_name, f"{a.username}@{a.domain}" if a.domain else a.username]
            for a in cabecalho.addresses]


def data_lida(mensagem):
    try:
        return mensagem["Date"].datetime.isoformat()
    except (AttributeError, TypeError, ValueError):
        return None


def main():
    caminho = sys.argv[1]
    with open(caminho, "rb") as f:
        bruto = f.read()
    mensagem = email.message_from_bytes(bruto, policy=email.policy.default)
    envelope = {}
    try:
        with open(caminho[: -len(".eml")] + ".json", encoding="utf-8") as f:
            envelope = json.load(f)
    except OSError:
        pass
    defeitos = [type(d).__name__ for d in mensagem.defects]
    partes = []
    for parte in (mensagem.iter_parts() if mensagem.is_multipart() else [mensagem]):
        defeitos += [type(d).__name__ for d in parte.defects]
        item = {
            "content_type": parte.get_content_type(),
            "charset": parte.get_content_charset(),
            "disposition": parte.get_content_disposition(),
            "filename": parte.get_filename(),
            "content_id": parte["Content-ID"],
        }
        item["data_b64"] = base64.b64encode(parte.get_payload(decode=True) or b"").decode("ascii")
        if parte.get_content_maintype() == "text":
            item["text"] = parte.get_content()
        partes.append(item)
    linhas = bruto.split(b"\r\n")
    saida = {
        "envelope": envelope,
        "content_type": mensagem.get_content_type(),
        "type_param": mensagem.get_param("type"),
        "subject": mensagem["Subject"],
        "date": mensagem["Date"],
        "date_parsed": data_lida(mensagem),
        "message_id": mensagem["Message-ID"],
        "mime_version": mensagem["MIME-Version"],
        "from": enderecos(mensagem, "From"),
        "reply_to": enderecos(mensagem, "Reply-To"),
        "to": enderecos(mensagem, "To"),
        "cc": enderecos(mensagem, "Cc"),
        "header_names": [k for k, _ in mensagem.items()],
        "parts": partes,
        "defects": defeitos,
        "bare_lf": any(b"\n" in l for l in linhas),
        "longest_line": max(len(l) for l in linhas),
    }
    json.dump(saida, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
