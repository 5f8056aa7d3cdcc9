"""What no client, and no reader of the log, can do to the service: lock
others out by being slow, end it with a broken pipe, lose an answer when it
stops, or keep an event stream's place after hanging up."""

import http.client
import json
import signal
import socket
import subprocess
import threading
import time

from conftest import SERVE, SimulatedAdapter, Service
from waiting import wait_for

FULL = "/api/v1/adapters/port-full"


def switch(service, line="pin1"):
    return service.request("POST", f"{FULL}/lines", {"on": [line]})[0]


class Trickler:
    """Connections that send a request head a byte at a time and never finish
    it, opened again as soon as the service closes one: a crowd of slow
    clients from this very address."""

    def __init__(self, service, count: int):
        self.service = service
        self.connections = []
        self.running = True
        for _ in range(count):
            self.connections.append(self.open())
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def open(self):
        connection = socket.create_connection((self.service.host, self.service.port), timeout=5)
        connection.setblocking(False)
        return connection

    def run(self):
        while self.running:
            for n, connection in enumerate(self.connections):
                try:
                    connection.send(b"G")
                    if connection.recv(1024) == b"":
                        raise ConnectionError
                except BlockingIOError:
                    continue
                except OSError:
                    connection.close()
                    try:
                        self.connections[n] = self.open()
                    except OSError:
                        pass
            time.sleep(0.5)

    def stop(self):
        self.running = False
        self.thread.join(timeout=5)
        for connection in self.connections:
            connection.close()


def test_a_prompt_client_is_served_while_hundreds_of_slow_ones_from_its_address_hold_on(service):
    crowd = Trickler(service, 300)
    try:
        answers = [switch(service, line) for line in ["pin1", "pin9", "kline"] * 10]
        assert answers == [200] * len(answers)
        assert service.process.poll() is None
    finally:
        crowd.stop()


def test_a_reader_of_the_log_that_goes_away_does_not_end_the_service(adapters):
    process = subprocess.Popen(
        [SERVE, "--listen", "127.0.0.1:0", "--adapter", adapters["full"].port],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        address = process.stdout.readline().split("http://")[1].strip().rstrip("/")
        host, port = address.rsplit(":", 1)
        process.stderr.close()  # as `korvan-serve 2>&1 | head -n 1` does
        for _ in range(3):
            connection = http.client.HTTPConnection(host, int(port), timeout=10)
            connection.request("GET", "/api/v1/adapters")
            assert connection.getresponse().status == 200
            connection.close()
        assert process.poll() is None
    finally:
        process.kill()
        process.wait()


def answered(connection: http.client.HTTPConnection):
    """(status, headers, JSON body) of the request already sent on a connection."""
    try:
        response = connection.getresponse()
        return response.status, response.headers, json.loads(response.read())
    finally:
        connection.close()


def test_stopping_finishes_the_switch_begun_and_answers_the_rest(tmp_path):
    slow = SimulatedAdapter(tmp_path, "slow", "--byte-delay-us", "20000")
    service = Service("--adapter", slow.port)
    try:
        path = "/api/v1/adapters/port-slow/lines"
        # Every request is on the wire before the stop: one the service never
        # received is no work of its own to answer.
        sent = []
        for line in ["pin1", "pin9", "kline", "pin15"]:
            connection = service.connection(timeout=30)
            connection.request("POST", path, body=json.dumps({"on": [line]}),
                               headers={"Content-Type": "application/json"})
            sent.append(connection)
        wait_for(lambda: slow.frames(), "no switch reached the adapter")
        time.sleep(0.3)  # the service reads the other three meanwhile; the first switch runs on
        service.process.send_signal(signal.SIGTERM)
        answers = [answered(connection) for connection in sent]
        assert service.process.wait(timeout=30) == 0
        statuses = sorted(status for status, _, _ in answers)
        assert statuses[0] == 200 and set(statuses) <= {200, 503}
        for status, headers, body in answers:
            if status == 503:
                assert body["error"]["kind"] == "busy" and headers["Retry-After"]
        # Every switch that reached the adapter was answered: one write each.
        writes = [frame for frame in slow.frames() if frame.startswith("5e")]
        assert len(writes) == statuses.count(200)
    finally:
        if service.process.poll() is None:
            service.stop()
        slow.stop()


def test_an_event_stream_closed_by_its_client_frees_its_place_at_once(service):
    for _ in range(2):
        streams = []
        for _ in range(64):
            connection = service.connection()
            connection.request("GET", "/api/v1/events")
            answer = connection.getresponse()
            assert answer.status == 200
            streams.append((connection, answer))
        for connection, answer in streams:
            answer.close()  # the stream's socket, which the response holds
            connection.close()
        time.sleep(0.5)
    connection = service.connection()
    connection.request("GET", "/api/v1/events")
    assert connection.getresponse().status == 200
    connection.close()


def test_head_is_answered_as_get_without_a_body(service):
    connection = service.connection()
    connection.request("HEAD", "/api/v1/adapters")
    answer = connection.getresponse()
    assert answer.status == 200 and int(answer.getheader("Content-Length")) > 0
    assert answer.read() == b""
    connection.close()
