#!/usr/bin/python3
"""A real Prometheus scrapes the headless mode watching this machine and an SSH host of a
private test sshd, once a second. Its HTTP API must show both hosts' processor load, values
that agree with the table the same run prints, and the SSH host as failed once its sshd
stops; one scrape must pass `promtool check metrics`; SIGTERM ends the run cleanly.

    prometheus_scrape.py PROGRAM SSHD_SCRIPT   (ORVANE_TEST_STATE: the Prometheus fixture)
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

program, sshd_script = sys.argv[1], sys.argv[2]
state = os.environ["ORVANE_TEST_STATE"]


def read_env(path):
    with open(path) as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


prom = read_env(os.path.join(state, "env"))
api = "http://127.0.0.1:%s/api/v1/" % prom["PORT"]
target = "127.0.0.1:%s" % prom["TARGET_PORT"]


def query(expr):
    url = api + "query?" + urllib.parse.urlencode({"query": expr})
    with urllib.request.urlopen(url, timeout=5) as answer:
        body = json.load(answer)
    assert body["status"] == "success", body
    return body["data"]["result"]


def wait_for(what, check, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.5)
    said = open(os.path.join(work, "errors.txt")).read() if work else ""
    sys.exit("FAIL: %s within %d s\n%s" % (what, seconds, said))


def scrape(accept=None):
    request = urllib.request.Request("http://%s/metrics" % target)
    if accept:
        request.add_header("Accept", accept)
    with urllib.request.urlopen(request, timeout=5) as answer:
        return answer.headers.get("Content-Type"), answer.read().decode()


work = None
work = tempfile.mkdtemp(prefix="orvane-metrics-")
# The sshd reads the authorized keys in its state folder in here as the test user.
os.chmod(work, 0o755)
sshd_env = dict(os.environ, ORVANE_TEST_STATE=os.path.join(work, "sshd"),
                # The sshd fixture this test requires locks the shared account when it stops.
                ORVANE_TEST_KEEP_ACCOUNT="1")
headless = None
try:
    subprocess.run(["sh", sshd_script, "start"], env=sshd_env, check=True,
                   stdout=subprocess.DEVNULL)
    sshd = read_env(os.path.join(work, "sshd", "env"))
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".ssh"), mode=0o700)
    key = os.path.join(home, ".ssh", "orvane_key")
    shutil.copyfile(sshd["CLIENT_KEY"], key)
    os.chmod(key, 0o600)
    with open(os.path.join(home, ".ssh", "config"), "w") as f:
        f.write("Host watched\n  HostName 127.0.0.1\n  Port %s\n  User %s\n  IdentityFile %s\n"
                % (sshd["PORT"], sshd["USER"], key))
    with open(os.path.join(home, ".ssh", "known_hosts"), "w") as f:
        f.write("[127.0.0.1]:%s %s\n" % (sshd["PORT"], sshd["HOST_KEY"]))
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), ODBCINI=os.path.join(home, "odbc.ini"))
    table = open(os.path.join(work, "table.txt"), "w+")
    errors = open(os.path.join(work, "errors.txt"), "w+")
    headless = subprocess.Popen([program, "--headless", "--metrics-listen", target,
                                 "localhost", "watched"], env=env, stdout=table, stderr=errors)

    # Both hosts deliver, and Prometheus has their processor load.
    wait_for("both hosts up in Prometheus",
             lambda: len([r for r in query("orvane_host_up == 1")]) == 2)
    load = wait_for("the processor load of both hosts",
                    lambda: (lambda r: r if len(r) == 2 else None)(
                        query('orvane_host_cpu_load_ratio{cpu="All"}')))
    assert {r["metric"]["host"] for r in load} == {"localhost", "watched"}, load
    for r in load:
        assert 0 <= float(r["value"][1]) <= 1, r

    # The values agree with the table: a process count Prometheus scraped was also printed.
    time.sleep(3)
    table.flush()
    text = open(table.name).read()
    for host in ("localhost", "watched"):
        printed = set()
        for block in re.findall(r"^%s\b.*\n  CPU .*$" % host, text, re.M):
            m = re.search(r"Processes (\d+)", block)
            if m:
                printed.add(m.group(1))
        scraped = {v for r in query('orvane_host_processes{host="%s"}[20s]' % host)
                   for _, v in r["values"]}
        assert printed & scraped, (host, sorted(printed), sorted(scraped))

    # One scrape as promtool sees it, in both formats.
    content_type, page = scrape()
    assert content_type.startswith("text/plain; version=0.0.4"), content_type
    check = subprocess.run(["promtool", "check", "metrics"], input=page, text=True,
                           capture_output=True)
    assert check.returncode == 0, check.stdout + check.stderr
    content_type, page = scrape("application/openmetrics-text; version=1.0.0")
    assert content_type.startswith("application/openmetrics-text"), content_type
    assert page.endswith("# EOF\n"), page[-200:]

    # The SSH host's sshd stops: the host shows as failed, the local one stays up.
    # (with every session it forked, so the open connection drops too)
    subprocess.run(["sh", sshd_script, "stop"], env=sshd_env, check=True)
    wait_for("the SSH host failed in Prometheus",
             lambda: query('orvane_host_status{host="watched",state="failed"} == 1'))
    assert query('orvane_host_up{host="watched"} == 0')
    assert query('orvane_host_up{host="localhost"} == 1')

    # SIGTERM disconnects every host and ends the run with status 0.
    headless.send_signal(signal.SIGTERM)
    status = headless.wait(timeout=30)
    headless = None
    errors.flush()
    said = open(errors.name).read()
    assert status == 0, (status, said)
    assert "metrics at http://%s/metrics" % target in said, said
    assert re.search(r"watched.*(lost|failed|refused)", said, re.I), said
    print("metrics scraped by Prometheus: ok")
finally:
    if headless:
        headless.kill()
        headless.wait()
    subprocess.run(["sh", sshd_script, "stop"], env=sshd_env, stdout=subprocess.DEVNULL)
    shutil.rmtree(work, ignore_errors=True)
