"""Handler for the test SMTP server: keeps every message it accepts as files in a folder.

For message N: N.eml (the raw content as received, after the server undid the dot-stuffing),
N.rcpt (envelope sender, then one recipient a line), N.subject and N.body (subject and
plain-text body decoded by Python's own e-mail package, UTF-8, LF line ends). Files appear
complete: each is written under another name and renamed.
"""
import email
import email.policy
import itertools
import os

_counter = itertools.count(1)


def _write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.rename(tmp, path)


class Store:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)

    @classmethod
    def from_cli(cls, parser, *args):
        if len(args) != 1:
            parser.error("smtp_store.Store needs the folder to write to")
        return cls(args[0])

    async def handle_DATA(self, server, session, envelope):
        base = os.path.join(self.folder, "%d-%d" % (os.getpid(), next(_counter)))
        raw = envelope.original_content or envelope.content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        body = message.get_body(("plain",))
        text = body.get_content() if body is not None else ""
        _write(base + ".subject", str(message.get("subject", "")).encode())
        _write(base + ".body", text.encode())
        rcpt = "\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n"
        _write(base + ".rcpt", rcpt.encode())
        # Last: a test looks for the .eml file, and then finds every other one.
        _write(base + ".eml", raw)
        return "250 Message accepted for delivery"
