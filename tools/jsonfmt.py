"""JSON text for the content generators: small values on one line, larger objects and lists broken over lines."""
import json


def dumps(v, indent=0):
    """JSON with small values on one line, larger objects and lists broken over lines."""
    flat = json.dumps(v, separators=(", ", ": "))
    if len(flat) + indent <= 118 or not isinstance(v, (dict, list)):
        return flat
    pad = " " * (indent + 2)
    if isinstance(v, dict):
        items = [pad + json.dumps(k) + ": " + dumps(x, indent + 2) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(x, indent + 2) for x in v]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
