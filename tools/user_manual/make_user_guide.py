"""Typesets the user guide: docs/manual/user-guide.md (a small Markdown subset: "# " title, "## "
sections, paragraphs, "- " lists, **bold**, "![caption](picture.png)" on a line of its own, pictures
relative to the source) into a PDF with the screenshots embedded.

    make_user_guide.py <source.md> <output.pdf>

The output depends on the source and the pictures only (no dates or random identifiers in the file).
"""
import os
import re
import sys

from reportlab import rl_config

rl_config.invariant = 1  # a reproducible file: no creation date, a fixed document identifier

from reportlab.lib import colors  # noqa: E402
from reportlab.lib.pagesizes import A4  # noqa: E402
from reportlab.lib.styles import ParagraphStyle, getSampleStyleSheet  # noqa: E402
from reportlab.lib.units import mm  # noqa: E402
from reportlab.lib.utils import ImageReader  # noqa: E402
from reportlab.platypus import Image, KeepTogether, ListFlowable, ListItem, Paragraph, SimpleDocTemplate, Spacer  # noqa: E402

PICTURE = re.compile(r"^!\[(?P<caption>[^\]]*)\]\((?P<path>[^)]+)\)$")


def inline(text):
    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return re.sub(r"\*\*(.+?)\*\*", r"<b>\1</b>", text)


def blocks(lines):
    """(kind, payload) in reading order: title, section, paragraph, list (of item texts), picture."""
    paragraph, items = [], []

    def flush():
        if paragraph:
            yield "paragraph", " ".join(paragraph)
            paragraph.clear()
        if items:
            yield "list", list(items)
            items.clear()

    for raw in lines:
        line = raw.rstrip()
        if not line.strip():
            yield from flush()
        elif line.startswith("# "):
            yield from flush()
            yield "title", line[2:].strip()
        elif line.startswith("## "):
            yield from flush()
            yield "section", line[3:].strip()
        elif PICTURE.match(line.strip()):
            yield from flush()
            m = PICTURE.match(line.strip())
            yield "picture", (m.group("caption"), m.group("path"))
        elif line.startswith("- "):
            if paragraph:
                yield from flush()
            items.append(line[2:].strip())
        elif items and line.startswith("  "):
            items[-1] += " " + line.strip()
        else:
            paragraph.append(line.strip())
    yield from flush()


def main():
    source, output = sys.argv[1], sys.argv[2]
    folder = os.path.dirname(os.path.abspath(source))
    with open(source, encoding="utf-8") as stream:
        lines = stream.readlines()

    styles = getSampleStyleSheet()
    body = ParagraphStyle("body", parent=styles["BodyText"], fontSize=10.5, leading=14.5, spaceAfter=6)
    caption = ParagraphStyle("caption", parent=body, fontSize=9, textColor=colors.HexColor("#555555"), alignment=1)
    title = ParagraphStyle("title", parent=styles["Title"], fontSize=22, spaceAfter=12)
    section = ParagraphStyle("section", parent=styles["Heading2"], fontSize=15, spaceBefore=12, spaceAfter=6)

    document = SimpleDocTemplate(output, pagesize=A4, leftMargin=20 * mm, rightMargin=20 * mm, topMargin=18 * mm,
                                 bottomMargin=18 * mm, title="QRV Velmora Ardmoor User Guide", author="QRV",
                                 subject="User guide", creator="make_user_guide.py")
    story = []
    for kind, payload in blocks(lines):
        if kind == "title":
            story.append(Paragraph(inline(payload), title))
        elif kind == "section":
            story.append(Paragraph(inline(payload), section))
        elif kind == "paragraph":
            story.append(Paragraph(inline(payload), body))
        elif kind == "list":
            story.append(ListFlowable([ListItem(Paragraph(inline(t), body), leftIndent=12) for t in payload],
                                      bulletType="bullet", start="\u2022", leftIndent=12))
        elif kind == "picture":
            text, path = payload
            picture = os.path.normpath(os.path.join(folder, path))
            width, height = ImageReader(picture).getSize()
            shown = document.width
            story.append(KeepTogether([Spacer(1, 4), Image(picture, shown, shown * height / width),
                                       Paragraph(inline(text), caption), Spacer(1, 4)]))
    document.build(story)


if __name__ == "__main__":
    main()
