"""HTTPS: a certificate and key made here with `openssl req`, the certificate
the client's only trust anchor. The token then never crosses the network in
the clear, and plain HTTP sent to the TLS port gets nothing it can use."""

import http.client
import shutil
import socket
import ssl
import subprocess

import pytest

from conftest import SERVE, Service

TOKEN = "k9Qm2vXw7LpR4tZs8NbY3cHd"

pytestmark = pytest.mark.skipif(shutil.which("openssl") is None, reason="no openssl program (apt-get install openssl)")


@pytest.fixture
def identity(tmp_path):
    certificate, key = tmp_path / "cert.pem", tmp_path / "key.pem"
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", str(key), "-out", str(certificate)],
        check=True, capture_output=True, timeout=60,
    )
    key.chmod(0o600)
    return certificate, key


@pytest.fixture
def secure(adapters, identity, tmp_path):
    token = tmp_path / "token"
    token.write_text(TOKEN + "\n")
    token.chmod(0o600)
    started = Service("--tls-cert", str(identity[0]), "--tls-key", str(identity[1]), "--token-file", str(token),
                      "--adapter", adapters["full"].port)
    yield started
    started.stop()


def client_context(identity, **versions) -> ssl.SSLContext:
    context = ssl.create_default_context(cafile=str(identity[0]))
    for name, value in versions.items():
        setattr(context, name, value)
    return context


def test_the_api_answers_over_tls_to_a_client_that_trusts_the_certificate(secure, identity):
    assert secure.url.startswith("https://")
    connection = http.client.HTTPSConnection(secure.host, secure.port, timeout=10, context=client_context(identity))
    headers = {"Authorization": f"Bearer {TOKEN}", "Content-Type": "application/json"}
    connection.request("POST", "/api/v1/adapters/port-full/lines", body='{"on": ["pin1"]}', headers=headers)
    answer = connection.getresponse()
    assert answer.status == 200 and b'"pin1":true' in answer.read()
    connection.close()


def test_plain_http_to_the_tls_port_gets_nothing_useful(secure, identity):
    with socket.create_connection((secure.host, secure.port), timeout=5) as plain:
        plain.sendall(b"GET /api/v1/adapters HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        received = b""
        try:
            while chunk := plain.recv(4096):
                received += chunk
        except OSError:
            pass
        assert b"HTTP/1.1" not in received and b"port-full" not in received
    assert secure.process.poll() is None


@pytest.mark.parametrize("secret", ["token", "key"])
def test_secrets_that_others_may_read_are_refused_with_the_chmod_that_mends_them(identity, tmp_path, secret):
    token = tmp_path / "token"
    token.write_text(TOKEN + "\n")
    token.chmod(0o600)
    exposed = token if secret == "token" else identity[1]
    exposed.chmod(0o644)
    finished = subprocess.run(
        [SERVE, "--listen", "127.0.0.1:0", "--token-file", str(token), "--tls-cert", str(identity[0]),
         "--tls-key", str(identity[1])],
        capture_output=True, text=True, timeout=10,
    )
    assert finished.returncode == 2
    assert f"chmod 600 {exposed}" in finished.stderr and TOKEN not in finished.stderr
