"""The OpenAPI document: valid by the OpenAPI 3.0 schema Debian ships, and
true to what the service answers."""

import json
import pathlib

import pytest

# Where Debian's package of the OpenAPI schemas puts the one for 3.0 documents.
OPENAPI_SCHEMAS = sorted(pathlib.Path("/usr/share").glob("openapi-*/schemas/v3.0/schema.json"))
FULL = "/adapters/port-full"
OLD = "/adapters/port-old"


@pytest.fixture
def document(service):
    status, _, body = service.request("GET", "/api/v1/openapi.json")
    assert status == 200
    return body


@pytest.fixture
def jsonschema():
    return pytest.importorskip("jsonschema", reason="needs python3-jsonschema")


def test_is_a_valid_openapi_3_0_document(document, jsonschema):
    if not OPENAPI_SCHEMAS:
        pytest.skip("no OpenAPI 3.0 schema in /usr/share: scripts/test installs it")
    schema = json.loads(OPENAPI_SCHEMAS[0].read_text())
    jsonschema.Draft4Validator(schema).validate(document)


def as_json_schema(node):
    """OpenAPI 3.0's "nullable" as plain JSON Schema."""
    if isinstance(node, list):
        return [as_json_schema(item) for item in node]
    if not isinstance(node, dict):
        return node
    converted = {key: as_json_schema(value) for key, value in node.items() if key != "nullable"}
    if node.get("nullable"):
        return {"anyOf": [converted, {"type": "null"}]}
    return converted


# Each operation once, and the refusals a client must tell apart.
EXCHANGES = [
    ("GET", "/adapters", None, {}, 200),
    ("GET", FULL, None, {}, 200),
    ("POST", f"{FULL}/lines", {"on": ["pin9"]}, {}, 200),
    ("POST", f"{FULL}/lines", {"on": ["pin99"]}, {}, 400),
    ("POST", f"{OLD}/lines", {"on": ["kline"]}, {}, 409),
    ("POST", "/adapters/port-gone/lines", {"on": ["pin9"]}, {}, 404),
    ("POST", f"{FULL}/lines", "on=pin9", {"Content-Type": "application/x-www-form-urlencoded"}, 415),
    ("POST", f"{OLD}/lease", {"holder": "nightly run", "seconds": 60}, {}, 200),
    ("POST", f"{OLD}/lines", {"on": ["pin15"]}, {}, 423),
    ("DELETE", f"{OLD}/lease", None, {}, 423),
]


def test_every_answer_is_as_documented(service, document, jsonschema):
    described = as_json_schema(document)
    resolver = jsonschema.RefResolver("", described)
    for method, path, body, headers, status in EXCHANGES:
        answered, answer_headers, answer = service.request(method, "/api/v1" + path, body, headers)
        assert answered == status, (method, path, answer)
        template = path.replace("port-full", "{id}").replace("port-old", "{id}").replace("port-gone", "{id}")
        operation = described["paths"][template][method.lower()]
        documented = operation["responses"][str(status)]
        if "$ref" in documented:
            documented = resolver.resolve(documented["$ref"])[1]
        schema = documented["content"]["application/json"]["schema"]
        jsonschema.Draft4Validator(schema, resolver=resolver).validate(answer)
