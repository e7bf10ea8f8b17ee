"""Handler for the test SMTP server: keeps every message it accepts as files in a folder.

For message N: N.eml (the raw content as received, after the server undid the dot-stuffing),
N.rcpt (envelope sender, then one recipient a line), N.subject and N.body (subject and
plain-text body decoded by Python's own e-mail package, UTF-8, LF line ends). Files appear
complete: each is written under another name and renamed.

Recipients whose local part starts with a keyword make the server fail one step of the
dialogue: "reject-rcpt" (550 to RCPT), "reject-data" (554 at the end of DATA), "fail-quit"
(the message is kept, QUIT is answered with 451 instead of 221).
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

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("reject-rcpt"):
            return "550 5.1.1 Mailbox unavailable"
        if address.startswith("fail-quit"):
            session.orvane_fail_quit = True
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_QUIT(self, server, session, envelope):
        if getattr(session, "orvane_fail_quit", False):
            return "451 4.3.0 Local error while closing"
        return "221 Bye"

    async def handle_DATA(self, server, session, envelope):
        if any(r.startswith("reject-data") for r in envelope.rcpt_tos):
            return "554 5.6.0 Transaction failed"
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
