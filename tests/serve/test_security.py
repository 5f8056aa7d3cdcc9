"""What keeps the service safe: loopback unless a token is given, the token
on every API request and nowhere else, no other site's pages, bounded
requests, and slow or broken clients that hold nothing."""

import socket
import subprocess
import time

import pytest

from conftest import SERVE, Service

TOKEN = "k9Qm2vXw7LpR4tZs8NbY3cHd"
FULL = "/api/v1/adapters/port-full"


@pytest.fixture
def token_file(tmp_path):
    path = tmp_path / "token"
    path.write_text(TOKEN + "\n")
    path.chmod(0o600)
    return path


@pytest.fixture
def guarded(adapters, token_file):
    started = Service("--token-file", str(token_file), "--adapter", adapters["full"].port)
    yield started
    started.stop()


def refused_start(*options):
    finished = subprocess.run([SERVE, *options], capture_output=True, text=True, timeout=10)
    return finished.returncode, finished.stderr


@pytest.mark.parametrize(
    "options, says",
    [
        (["--listen", "0.0.0.0:0"], "--token-file"),
        (["--listen", "[::]:0"], "--token-file"),
        (["--listen", "bench.example:7361"], "not an IP address"),
        (["--listen", "127.0.0.1:99999"], "not a port"),
        (["--token-file", "/nonexistent/token"], "cannot read the token file"),
        (["--adapter", "serial:"], "not an adapter selector"),
    ],
)
def test_unsafe_or_wrong_options_refuse_to_start(options, says):
    status, stderr = refused_start(*options)
    assert status == 2 and says in stderr


def test_a_short_token_is_refused_and_not_printed(tmp_path):
    short = tmp_path / "token"
    short.write_text("secret7\n")
    short.chmod(0o600)
    status, stderr = refused_start("--token-file", str(short))
    assert status == 2 and "shorter than 16" in stderr and "secret7" not in stderr


@pytest.mark.parametrize(
    "path, headers, status",
    [
        (FULL, {}, 401),
        (FULL, {"Authorization": "Bearer wrong-token-of-some-length"}, 401),
        (FULL, {"Authorization": f"Basic {TOKEN}"}, 401),
        (FULL, {"Authorization": f"Bearer {TOKEN[:-1]}"}, 401),
        (f"{FULL}?access_token={TOKEN}", {}, 401),
        ("/api/v1/events", {}, 401),
        ("/api/v1/openapi.json", {}, 401),
        (FULL, {"Authorization": f"Bearer {TOKEN}"}, 200),
        (FULL, {"Authorization": f"bearer {TOKEN}"}, 200),
        ("/", {}, 200),  # the page holds nothing secret; it asks for the token
        ("/pictures/pin9-open@96.png", {}, 200),
    ],
)
def test_with_a_token_every_api_request_needs_it_in_the_header(guarded, path, headers, status):
    answered, answer_headers, body = guarded.request("GET", path, headers=headers)
    assert answered == status
    if status == 401:
        assert answer_headers["WWW-Authenticate"] == "Bearer"
        assert body["error"]["kind"] == "unauthorized"


def test_the_token_is_never_logged(guarded):
    guarded.request("GET", f"{FULL}?access_token={TOKEN}", headers={"Authorization": f"Bearer {TOKEN}"})
    guarded.request("GET", FULL, headers={"Authorization": f"Bearer {TOKEN}"})
    logged = guarded.logged()
    assert "GET /api/v1/adapters/port-full 200" in logged
    assert TOKEN not in logged


def test_a_refused_switch_writes_nothing(guarded, adapters):
    answered, _, _ = guarded.request("POST", f"{FULL}/lines", {"on": ["pin9"]})
    assert answered == 401
    assert not [frame for frame in adapters["full"].frames() if frame.startswith("5e")]


@pytest.mark.parametrize(
    "method, headers, body, status",
    [
        # Another name resolving to this computer (DNS rebinding) is not this service.
        ("GET", {"Host": "bench.attacker.example"}, None, 403),
        ("GET", {"Host": "localhost:{port}"}, None, 200),
        # A form on another site's page posting here.
        ("POST", {"Origin": "http://attacker.example"}, {"on": ["pin9"]}, 403),
        ("POST", {"Content-Type": "text/plain"}, '{"on": ["pin9"]}', 415),
        ("POST", {"Origin": "http://127.0.0.1:{port}"}, {"on": ["pin9"]}, 200),
    ],
)
def test_other_sites_pages_are_refused(service, adapters, method, headers, body, status):
    headers = {name: value.format(port=service.port) for name, value in headers.items()}
    path = f"{FULL}/lines" if method == "POST" else FULL
    answered, answer_headers, _ = service.request(method, path, body, headers)
    assert answered == status
    assert not [name for name in answer_headers if name.lower().startswith("access-control-")]
    writes = [frame for frame in adapters["full"].frames() if frame.startswith("5e")]
    assert len(writes) == (1 if status == 200 and method == "POST" else 0)


def test_no_cors_preflight_is_answered(service):
    answered, headers, _ = service.request(
        "OPTIONS", f"{FULL}/lines", headers={"Origin": "http://attacker.example", "Access-Control-Request-Method": "POST"}
    )
    assert answered in (403, 405)
    assert not [name for name in headers if name.lower().startswith("access-control-")]


def raw_exchange(service, data: bytes, timeout: float = 5) -> bytes:
    """What the service answers to data, read until it closes; it may close while data is still being sent."""
    with socket.create_connection((service.host, service.port), timeout=timeout) as connection:
        try:
            connection.sendall(data)
            connection.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        received = b""
        try:
            while chunk := connection.recv(65536):
                received += chunk
        except ConnectionResetError:
            pass
        return received


def chunked(path: str, tail: bytes) -> bytes:
    return f"POST {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n".encode() + (
        b"Transfer-Encoding: chunked\r\n\r\n" + tail
    )


def posted(body: bytes) -> bytes:
    return f"POST {LINES} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n".encode() + (
        f"Content-Length: {len(body)}\r\n\r\n".encode() + body
    )


LINES = f"{FULL}/lines"
SWITCH = b'{"on": ["pin1"]}'


# Each row: the bytes a client sends, and the status answered (None: closed
# without an answer); after each, the service must still switch.
@pytest.mark.parametrize(
    "data, status",
    [
        (b"POST /api/v1/adapters/port-full/lines HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         b"Content-Length: 100000\r\n\r\n" + b" " * 100000, b"413"),
        (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + b"a" * 20000 + b"\r\n\r\n", b"413"),
        (b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 64, b"400"),
        (b"GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", b"400"),
        # A trailer field too long for the parser to hold once ended the process.
        (b"GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX: " + b"a" * 65535 + b"\r\n\r\n",
         b"413"),
        # Extensions and trailers count against the header bound before they are kept.
        (chunked(LINES, b"10;a=" + b"b" * 2_000_000), b"413"),
        (chunked(LINES, b"10\r\n" + SWITCH + b"\r\n0\r\n" + b"X-T: y\r\n" * 2000 + b"\r\n"), b"413"),
        (chunked(LINES, (b"1;ext=" + b"e" * 100 + b"\r\n \r\n") * 200), b"413"),
        (chunked(LINES, b"4000\r\n" + b" " * 0x4000 + b"\r\n1\r\n \r\n0\r\n\r\n"), b"413"),
        (chunked(LINES, b"zz\r\n"), b"400"),
        # A trailer is no header: it cannot bring the body's type after the checks.
        (b"POST /api/v1/adapters/port-full/lines HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
         b"10\r\n" + SWITCH + b"\r\n0\r\nContent-Type: application/json\r\n\r\n", b"415"),
        (chunked(LINES, b"10;note=fine\r\n" + SWITCH + b"\r\n0\r\n\r\n"), b"200"),
        # One spelling per picture and density, so no client fills the picture cache.
        (b"GET /pictures/pin1-closed@096.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"404"),
        (b"GET /pictures/pin1-closed@+96.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"404"),
        # An <img> on another site's page sends no Origin, but its browser says where it comes from.
        (b"GET /api/v1/adapters/port-full HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\n\r\n", b"403"),
        (posted(b'{"on":["pin1"],"on":["ddl-tx"]}'), b"400"),
        (b"POST /api/v1/adapters/port-full/lines HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 16\r\n\r\n" + SWITCH[:8],
         None),
    ],
    ids=lambda value: value[:48].decode("latin-1") if isinstance(value, bytes) and len(value) > 3 else str(value),
)
def test_hostile_requests_are_answered_or_closed_and_the_service_goes_on(service, data, status):
    # The service's own name, as a browser on this computer sends it.
    answer = raw_exchange(service, data.replace(b"Host: 127.0.0.1\r\n", f"Host: 127.0.0.1:{service.port}\r\n".encode()))
    if status is None:
        assert answer == b""
    else:
        assert answer.split(b" ")[1] == status, answer[:200]
    assert service.request("POST", LINES, {"on": ["pin1"]})[0] == 200
    assert service.process.poll() is None


def test_slow_and_idle_clients_hold_nothing(service):
    # Many connections that never finish a request, one sending a byte now and then.
    idle = [socket.create_connection((service.host, service.port)) for _ in range(40)]
    slow = socket.create_connection((service.host, service.port))
    slow.sendall(b"POST /api/v1/adapters/port-full/lines HTTP/1.1\r\n")
    try:
        started = time.monotonic()
        assert service.request("POST", f"{FULL}/lines", {"on": ["pin1"]})[0] == 200
        assert time.monotonic() - started < 3
        # A whole request must arrive within the service's request time (10 s).
        slow.settimeout(1)
        deadline = time.monotonic() + 20
        closed = False
        while not closed and time.monotonic() < deadline:
            try:
                slow.sendall(b"X")
                closed = slow.recv(1) == b""
            except socket.timeout:
                continue
            except OSError:
                closed = True
        assert closed, "a client that never finishes its request keeps its connection"
    finally:
        for connection in idle + [slow]:
            connection.close()
