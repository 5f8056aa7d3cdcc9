"""The adapter's lines as labgrid digital outputs, on the bench PC or through korvan-serve.

An environment names this module under `imports:`; it registers two resources
and one driver with labgrid's target factory:

- KorvanLine: one line of an adapter attached here, chosen by `adapter` (a
  selector as korvan.open takes it) or `port` (one port the system need not
  list), or neither for the first adapter found.
- NetworkKorvanLine: one line of an adapter that korvan-serve serves at `url`,
  by the service's `adapter` id, with an optional `token_file` and, for https,
  an optional `ca_file` (else the system's authorities).
- KorvanLineDriver: DigitalOutputProtocol over either; `invert` swaps what
  True and False mean, as labgrid's own digital outputs do.

Every get() is the state the adapter reports at that moment and every set()
is checked against the state the adapter reports after the write, so a line
that did not follow is an error, never a silent success.

A served line is switched under a lease: the driver takes it when activated
(holder: the labgrid place from LG_PLACE, else user@host), renews it on a
thread every third of its length while active, and gives it back when
deactivated. While somebody else holds the bench, activation, and a switch
after the driver's lease lapsed, raise BenchLeased naming the holder.

The token is read from its file when the driver is activated and travels only
in the Authorization header, never in a URL or a message; the resource
refuses to send it over plain http to anything but a loopback address, and
redirects are not followed, so the header cannot be replayed to another host.
"""

from __future__ import annotations

import getpass
import ipaddress
import json
import logging
import os
import socket
import ssl
import threading
import urllib.error
import urllib.parse
import urllib.request
from typing import Any, Dict, List, Optional, Tuple

try:
    import attr
    from labgrid.driver.common import Driver
    from labgrid.driver.exception import ExecutionError
    from labgrid.factory import target_factory
    from labgrid.protocol import DigitalOutputProtocol
    from labgrid.resource.common import Resource
    from labgrid.step import step
except ImportError as missing:  # labgrid is a suggestion of the package, not a dependency
    raise ImportError(f"korvan.labgrid needs labgrid (apt-get install python3-labgrid): {missing}") from missing

import korvan

__all__ = ["BenchLeased", "KorvanLine", "KorvanLineDriver", "NetworkKorvanLine"]


# The service bounds a request to 10 s once it is read; a switch may also
# wait its turn behind another client's on the same adapter.
_HTTP_SECONDS = 30
_LONGEST_HOLDER = 64  # what the service accepts as a holder's name


def _line_name(value: str) -> str:
    """The canonical name of a line named as korvanctl takes it (pin9, K-LINE, 2 ...)."""
    bit = korvan.line_bits([value])
    name: str = next(name for name, line_bit in korvan.LINES.items() if line_bit == bit)
    return name


def _check_line(_instance: Any, _attribute: Any, value: str) -> None:
    _line_name(value)  # raises korvan.InvalidArgument (a ValueError) naming the lines


@target_factory.reg_resource
@attr.s(eq=False)
class KorvanLine(Resource):
    """One line of an adapter attached to this computer.

    Args:
        line (str): the line, as korvanctl names it (pin15, kline, pin1, pin9, ddl-tx, ddl-clk)
        adapter (str): a selector, serial:NUMBER, usb:PLACE or a port the system lists
        port (str): instead, one port to try whether or not the system lists it
    """

    line: str = attr.ib(validator=[attr.validators.instance_of(str), _check_line])
    adapter: Optional[str] = attr.ib(default=None, validator=attr.validators.optional(attr.validators.instance_of(str)))
    port: Optional[str] = attr.ib(default=None, validator=attr.validators.optional(attr.validators.instance_of(str)))

    def __attrs_post_init__(self) -> None:
        super().__attrs_post_init__()
        if self.adapter is not None and self.port is not None:
            raise ValueError(f"KorvanLine {self.line}: give adapter or port, not both")


def _is_loopback(host: str) -> bool:
    if host.lower() == "localhost":
        return True
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False  # a name: where it leads is the resolver's to say, not ours


def _check_url(instance: "NetworkKorvanLine", _attribute: Any, value: str) -> None:
    parts = urllib.parse.urlsplit(value)
    if parts.scheme not in ("http", "https") or not parts.hostname:
        raise ValueError(f"NetworkKorvanLine url must be http://HOST[:PORT] or https://..., not {value!r}")
    if parts.username or parts.password or parts.query or parts.fragment:
        raise ValueError(f"NetworkKorvanLine url takes no user, query or fragment: {value!r}")


@target_factory.reg_resource
@attr.s(eq=False)
class NetworkKorvanLine(Resource):
    """One line of an adapter served by korvan-serve.

    Args:
        url (str): the service, http://bench-7:7361 or https://...
        adapter (str): the adapter's id in the service's list
        line (str): the line, as korvanctl names it
        token_file (str): a file whose first line is the service's token
        ca_file (str): for https, the authority to trust instead of the system's
    """

    url: str = attr.ib(validator=[attr.validators.instance_of(str), _check_url])
    adapter: str = attr.ib(validator=attr.validators.instance_of(str))
    line: str = attr.ib(validator=[attr.validators.instance_of(str), _check_line])
    token_file: Optional[str] = attr.ib(default=None, validator=attr.validators.optional(attr.validators.instance_of(str)))
    ca_file: Optional[str] = attr.ib(default=None, validator=attr.validators.optional(attr.validators.instance_of(str)))

    def __attrs_post_init__(self) -> None:
        super().__attrs_post_init__()
        parts = urllib.parse.urlsplit(self.url)
        if self.token_file is not None and parts.scheme == "http" and not _is_loopback(parts.hostname or ""):
            raise ValueError(
                f"NetworkKorvanLine {self.url}: a token goes over https only, "
                "or over http to a loopback address; plain http would show it to the network"
            )
        if not self.adapter:
            raise ValueError("NetworkKorvanLine adapter: the service's adapter id, not empty text")


@attr.s(eq=False)
class BenchLeased(ExecutionError):
    """The service refused because another holder leases the adapter's lines."""

    holder: str = attr.ib(default="", validator=attr.validators.instance_of(str))


def _holder() -> str:
    """Who the lease is for: the labgrid place, else user@host, as the service takes a name."""
    name = os.environ.get("LG_PLACE", "").strip()
    if not name:
        try:
            user = getpass.getuser()
        except (KeyError, OSError):  # a uid without a name, in some containers
            user = f"uid{os.getuid()}"
        name = f"{user}@{socket.gethostname()}"
    return "".join(c if c.isprintable() else "?" for c in name)[:_LONGEST_HOLDER]


class _NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *_args: Any, **_kwargs: Any) -> None:
        return None  # the answer is then the 3xx itself, reported as an error


class _Service:
    """The HTTP requests for one served adapter, answers as decoded JSON."""

    def __init__(self, resource: NetworkKorvanLine) -> None:
        self.where = f"adapter {resource.adapter} at {resource.url}"
        self._base = resource.url.rstrip("/") + "/api/v1/adapters/" + urllib.parse.quote(resource.adapter, safe="")
        self._token = _read_token(resource.token_file) if resource.token_file else None
        handlers: List[urllib.request.BaseHandler] = [_NoRedirect()]
        if urllib.parse.urlsplit(resource.url).scheme == "https":
            try:
                context = ssl.create_default_context(cafile=resource.ca_file)
            except (OSError, ssl.SSLError) as error:
                raise ExecutionError(f"{resource.url}: cannot use the CA file {resource.ca_file}: {error}") from error
            handlers.append(urllib.request.HTTPSHandler(context=context))
        # No proxy from the environment: the token is for the service alone.
        handlers.append(urllib.request.ProxyHandler({}))
        self._opener = urllib.request.build_opener(*handlers)

    def request(self, method: str, path: str = "", body: Optional[Dict[str, Any]] = None, lease: Optional[str] = None) -> Dict[str, Any]:
        headers = {"Accept": "application/json"}
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        if self._token:
            headers["Authorization"] = f"Bearer {self._token}"
        if lease:
            headers["Korvan-Lease"] = lease
        request = urllib.request.Request(self._base + path, data=data, headers=headers, method=method)
        try:
            with self._opener.open(request, timeout=_HTTP_SECONDS) as answer:
                decoded = json.loads(answer.read())
            if not isinstance(decoded, dict):
                raise ValueError("the answer is not a JSON object")
            return decoded
        except urllib.error.HTTPError as error:
            raise self._refusal(error) from None
        except (urllib.error.URLError, OSError, ValueError) as error:
            reason = getattr(error, "reason", error)
            raise ExecutionError(f"{self.where}: no answer to {method} {path or '/'}: {reason}") from error

    def _refusal(self, error: urllib.error.HTTPError) -> ExecutionError:
        try:
            refused = json.loads(error.read()).get("error")
        except (ValueError, AttributeError, OSError):
            refused = None
        if not isinstance(refused, dict):
            refused = {}  # not the service's error: the HTTP status says what there is
        kind = refused.get("kind") or f"HTTP {error.code}"
        message = refused.get("message") or error.reason
        if kind == "leased":
            holder = str(refused.get("holder", ""))
            leased: ExecutionError = BenchLeased(f"{self.where}: {message}", holder=holder)  # type: ignore[misc]
            return leased
        return ExecutionError(f"{self.where}: {kind}: {message}")


def _read_token(path: str) -> str:
    try:
        with open(path, encoding="utf-8") as file:
            token = file.readline().strip()
    except (OSError, UnicodeDecodeError) as error:
        raise ExecutionError(f"cannot read the token file {path}: {error}") from error
    if not token:
        raise ExecutionError(f"the token file {path} has no token on its first line")
    return token


class _Lease:
    """A lease on a served adapter, renewed on a thread of its own until given back."""

    def __init__(self, service: _Service, seconds: int) -> None:
        self._service = service
        self._seconds = seconds
        self._holder = _holder()
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._id = self._take(None)
        self._renewer = threading.Thread(target=self._renew, name=f"korvan lease {service.where}", daemon=True)
        self._renewer.start()

    @property
    def id(self) -> str:
        with self._lock:
            return self._id

    def _take(self, presented: Optional[str]) -> str:
        answer = self._service.request("POST", "/lease", {"holder": self._holder, "seconds": self._seconds}, presented)
        lease = answer.get("lease") if isinstance(answer, dict) else None
        if not isinstance(lease, str) or not lease:
            raise ExecutionError(f"{self._service.where}: the answer holds no lease: {answer!r:.200}")
        return lease

    def _renew(self) -> None:
        while not self._stop.wait(self._seconds / 3):
            try:
                # A lease that ran out meanwhile (a paused run) comes back
                # under a new id when nobody else took the bench.
                renewed = self._take(self.id)
            except ExecutionError as error:
                logging.getLogger(__name__).warning("could not renew the lease: %s", error.msg)
                continue
            with self._lock:
                self._id = renewed

    def give_back(self) -> None:
        self._stop.set()
        self._renewer.join()
        try:
            self._service.request("DELETE", "/lease", lease=self.id)
        except ExecutionError as error:
            # It runs out on its own; deactivation itself must not fail.
            logging.getLogger(__name__).warning("could not give the lease back: %s", error.msg)


@target_factory.reg_driver
@attr.s(eq=False)
class KorvanLineDriver(Driver, DigitalOutputProtocol):
    """One adapter line as a digital output: True is connected (open with invert).

    Args:
        invert (bool): True means the line is open
        lease_seconds (int): for a served line, how long each lease or renewal lasts
    """

    bindings = {"output": {"KorvanLine", "NetworkKorvanLine"}}

    invert: bool = attr.ib(default=False, validator=attr.validators.instance_of(bool))
    lease_seconds: int = attr.ib(default=60, validator=attr.validators.instance_of(int))

    def __attrs_post_init__(self) -> None:
        super().__attrs_post_init__()
        if not 3 <= self.lease_seconds <= 86400:
            raise ValueError(f"KorvanLineDriver lease_seconds must be 3 to 86400, not {self.lease_seconds}")
        self._adapter: Optional[korvan.Adapter] = None
        self._service: Optional[_Service] = None
        self._lease: Optional[_Lease] = None

    @property
    def _line(self) -> str:
        return _line_name(self.output.line)

    def on_activate(self) -> None:
        if isinstance(self.output, NetworkKorvanLine):
            service = _Service(self.output)
            self._lease = _Lease(service, self.lease_seconds)
            self._service = service
        else:
            try:
                self._adapter = korvan.open(self.output.adapter, port=self.output.port)
            except korvan.Error as error:
                raise ExecutionError(f"{self._local_where()}: {error}") from error

    def on_deactivate(self) -> None:
        if self._lease:
            self._lease.give_back()
        if self._adapter:
            self._adapter.close()
        self._adapter = self._service = self._lease = None

    def _local_where(self) -> str:
        chosen = self.output.port or self.output.adapter or "the first adapter found"
        return f"adapter {chosen}"

    def _connected(self, answer: Dict[str, Any], where: str) -> bool:
        lines = answer.get("lines") if isinstance(answer, dict) else None
        if not isinstance(lines, dict) or not isinstance(lines.get(self._line), bool):
            raise ExecutionError(f"{where}: the answer holds no state of {self._line}: {answer!r:.200}")
        return bool(lines[self._line])

    def _read(self) -> bool:
        if self._service:
            return self._connected(self._service.request("GET"), self._service.where)
        assert self._adapter is not None  # active: one of the two is open
        try:
            mask = self._adapter.read()
        except korvan.Error as error:
            raise ExecutionError(f"{self._local_where()}: {error}") from error
        return bool(mask & korvan.LINES[self._line])

    def _switch(self, connect: bool) -> Tuple[bool, str]:
        """Switches the line; returns whether it is connected after, as reported, and where."""
        verb = "on" if connect else "off"
        if self._service:
            lease = self._lease.id if self._lease else None
            answer = self._service.request("POST", "/lines", {verb: [self._line]}, lease)
            return self._connected(answer, self._service.where), self._service.where
        try:
            mask = getattr(self._adapter, verb)(self._line)
        except korvan.Error as error:
            raise ExecutionError(f"{self._local_where()}: {error}") from error
        return bool(mask & korvan.LINES[self._line]), self._local_where()

    @Driver.check_active
    @step(args=["status"])
    def set(self, status: bool) -> None:
        connect = bool(status) != self.invert
        connected, where = self._switch(connect)
        if connected != connect:
            state = "connected" if connected else "open"
            raise ExecutionError(f"{where}: {self._line} is still {state} after the write")

    @Driver.check_active
    @step(result=True)
    def get(self) -> bool:
        return self._read() != self.invert
