"""Prints the accessibility events that a screen reader acts on, one JSON
object a line: text inserted and deleted, caret moves and focus changes,
each with its object's role, name, live politeness, text and caret.
The first line is {"type": "ready"}, once the listeners are registered.
Run on the session bus whose accessibility bus the browser uses."""
import json
import sys

import pyatspi

EVENTS = ['object:text-changed', 'object:text-caret-moved',
          'object:state-changed:focused']


def attributes(accessible):
    try:
        return dict(item.split(':', 1) for item in accessible.getAttributes())
    except Exception:  # the object went while we asked
        return {}


def text_of(accessible):
    try:
        text = accessible.queryText()
        return text.getText(0, -1), text.caretOffset
    except Exception:  # no text interface
        return None, None


def expanded(accessible, data, offset):
    """`data`, text of `accessible` from `offset`, with each embedded
    object (a child element) replaced by its own text, as a screen reader
    reads it."""
    if '\ufffc' not in data:
        return data
    try:
        hypertext = accessible.queryHypertext()
    except Exception:  # no children to look into
        return data
    parts = []
    for i, char in enumerate(data):
        if char != '\ufffc':
            parts.append(char)
            continue
        try:
            child = hypertext.getLink(hypertext.getLinkIndex(offset + i)).getObject(0)
            text = child.queryText()
            parts.append(expanded(child, text.getText(0, -1), 0))
        except Exception:  # the child went while we asked
            parts.append(char)
    return ''.join(parts)


def on_event(event):
    source = event.source
    try:
        role, name = source.getRoleName(), source.name
    except Exception:
        return
    # The browser's own window (its tab strip, its address bar) is not the
    # page.
    if role not in ('entry', 'section', 'push button', 'paragraph', 'static'):
        return
    marks = attributes(source)
    text, caret = text_of(source)
    data = event.any_data if isinstance(event.any_data, str) else None
    if data and event.type.startswith('object:text-changed:insert'):
        data = expanded(source, data, event.detail1)
    print(json.dumps({'type': event.type, 'detail1': event.detail1,
                      'detail2': event.detail2, 'data': data, 'role': role,
                      'name': name, 'live': marks.get('container-live') or marks.get('live'),
                      'text': text, 'caret': caret}), flush=True)


for kind in EVENTS:
    pyatspi.Registry.registerEventListener(on_event, kind)
print(json.dumps({'type': 'ready'}), flush=True)
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    sys.exit(0)
