"""Typesets the user guide: docs/manual/user-guide.md (a small Markdown subset: "# " title, "## "
sections, paragraphs, "- " lists, **bold**, "![caption](picture.png)" on a line of its own, pictures
relative to the source) into a PDF with the screenshots embedded.

    make_user_guide.py <source.md> <output.pdf> [--min-page-fill F]

With --min-page-fill the run fails (exit status 1, naming the pages) when a page other than the last has
less than the share F of its text height filled.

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

PICTURE_HEIGHT = 0.36  # the largest share of the page's text height a picture takes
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


class GuideTemplate(SimpleDocTemplate):
    """Notes how much of each page's text height its content took (0 .. 1), in page order."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.page_fills = []

    def handle_pageEnd(self):
        frame = self.frame
        self.page_fills.append((frame._y2 - frame._y) / (frame._y2 - frame._y1))
        super().handle_pageEnd()


def main():
    arguments = sys.argv[1:]
    minimum_fill = None
    if "--min-page-fill" in arguments:
        at = arguments.index("--min-page-fill")
        minimum_fill = float(arguments[at + 1])
        del arguments[at:at + 2]
    source, output = arguments[0], arguments[1]
    folder = os.path.dirname(os.path.abspath(source))
    with open(source, encoding="utf-8") as stream:
        lines = stream.readlines()

    styles = getSampleStyleSheet()
    body = ParagraphStyle("body", parent=styles["BodyText"], fontSize=10.5, leading=14.5, spaceAfter=6)
    caption = ParagraphStyle("caption", parent=body, fontSize=9, textColor=colors.HexColor("#555555"), alignment=1)
    title = ParagraphStyle("title", parent=styles["Title"], fontSize=22, spaceAfter=12)
    section = ParagraphStyle("section", parent=styles["Heading2"], fontSize=15, spaceBefore=12, spaceAfter=6)

    document = GuideTemplate(output, pagesize=A4, leftMargin=20 * mm, rightMargin=20 * mm, topMargin=18 * mm,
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
            # A picture takes at most PICTURE_HEIGHT of the page, so that one that does not fit below the
            # text moves on without leaving most of a page empty, and a square one does not fill a page.
            shown = min(document.width, document.height * PICTURE_HEIGHT * width / height)
            story.append(KeepTogether([Spacer(1, 4), Image(picture, shown, shown * height / width),
                                       Paragraph(inline(text), caption), Spacer(1, 4)]))
    document.build(story)

    if minimum_fill is not None:
        sparse = [f"page {number} is {fill:.0%} full" for number, fill in enumerate(document.page_fills[:-1], 1)
                  if fill < minimum_fill]
        if sparse:
            print("Pages left mostly empty: " + ", ".join(sparse), file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
