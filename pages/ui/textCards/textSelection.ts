// Selecting text in a drawn title: which character a point falls on (rows of character boxes,
// nearest row first), the range a press and release span, and the range of the page's own
// selection, all as UTF-16 offsets of the clip text.

export interface TextSelection {
  readonly clipId: string;
  readonly startOffset: number;
  readonly endOffset: number;
  readonly text: string;
}

/** One drawn character: its offset in the text, its text and its box on the page. */
export interface CharBox {
  readonly offset: number;
  readonly text: string;
  readonly left: number;
  readonly right: number;
  readonly top: number;
  readonly bottom: number;
}

/** The characters of the row nearest to y: rows gather boxes by their top rounded to half a pixel; inside a row the distance is 0. */
export function nearestCharRow(boxes: readonly CharBox[], y: number): CharBox[] {
  const rows = new Map<number, CharBox[]>();
  for (const box of boxes) {
    const key = Math.round(box.top * 2) / 2;
    rows.set(key, [...(rows.get(key) ?? []), box]);
  }
  let best: CharBox[] = [];
  let bestDistance = Infinity;
  for (const row of rows.values()) {
    const top = Math.min(...row.map((box) => box.top));
    const bottom = Math.max(...row.map((box) => box.bottom));
    const distance = y < top ? top - y : y > bottom ? y - bottom : 0;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = row;
    }
  }
  return best;
}

/**
 * The text offset at a point: in the nearest row, the first character whose left edge lies right of
 * x, or the character holding x (after it when x is in its right half); past the row's end, after
 * its last character. Nothing without characters.
 */
export function offsetAtPoint(boxes: readonly CharBox[], x: number, y: number): number | undefined {
  const row = nearestCharRow(boxes, y);
  if (row.length === 0) return undefined;
  for (const box of row) {
    if (x < box.left) return box.offset;
    if (x <= box.right) return x > (box.left + box.right) / 2 ? box.offset + box.text.length : box.offset;
  }
  const last = row[row.length - 1];
  return last.offset + last.text.length;
}

/** The selection between two offsets of a clip's text, clamped to it; none when empty. */
export function selectionBetween(clipId: string, text: string, a: number, b: number): TextSelection | null {
  const start = Math.max(0, Math.min(text.length, Math.min(a, b)));
  const end = Math.max(0, Math.min(text.length, Math.max(a, b)));
  return end > start ? { clipId, startOffset: start, endOffset: end, text: text.slice(start, end) } : null;
}

/** The offset range of the characters a page selection touches inside `root`, as a selection of the clip's text. */
export function selectionOffsets(clipId: string, text: string, root: Element, selection: Selection | null): TextSelection | null {
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  const range = selection.getRangeAt(0);
  const offsets: number[] = [];
  for (const char of root.querySelectorAll<HTMLElement>('[data-text-offset]')) {
    if (!range.intersectsNode(char)) continue;
    const offset = Number(char.dataset.textOffset);
    if (!Number.isFinite(offset)) continue;
    offsets.push(offset, offset + (char.firstChild?.textContent ?? '').length);
  }
  return offsets.length === 0 ? null : selectionBetween(clipId, text, Math.min(...offsets), Math.max(...offsets));
}

export interface TextSelectionHandlers {
  readonly clipId: string;
  readonly text: string;
  readonly onTextSelectionChange?: (selection: TextSelection | null) => void;
  readonly onEditText?: () => void;
}

/** The drawn characters of a title's fill under `root`, with their boxes. */
function fillCharBoxes(root: Element): CharBox[] {
  return [...root.querySelectorAll<HTMLElement>('.subtitle-text-fill [data-text-offset]')].map((char) => {
    const box = char.getBoundingClientRect();
    return { offset: Number(char.dataset.textOffset), text: char.firstChild?.textContent ?? '', left: box.left, right: box.right, top: box.top, bottom: box.bottom };
  });
}

/**
 * Listens on a drawn title for the user's selection: a press and release with the primary button
 * select the range between them; a key release, or a double click when nothing edits the text,
 * report the page's own selection; a double click opens the text for editing when a handler does.
 * Answers the function that stops listening.
 */
export function attachTextSelection(root: HTMLElement, handlers: () => TextSelectionHandlers): () => void {
  let pressed: number | undefined;
  const report = (selection: TextSelection | null) => handlers().onTextSelectionChange?.(selection);
  const down = (event: PointerEvent) => {
    if (event.button !== 0) return;
    pressed = offsetAtPoint(fillCharBoxes(root), event.clientX, event.clientY);
  };
  const up = (event: PointerEvent) => {
    if (event.button !== 0 || pressed === undefined) return;
    const released = offsetAtPoint(fillCharBoxes(root), event.clientX, event.clientY) ?? pressed;
    const { clipId, text } = handlers();
    report(selectionBetween(clipId, text, pressed, released));
    pressed = undefined;
  };
  const fromPage = () => {
    const { clipId, text } = handlers();
    report(selectionOffsets(clipId, text, root, root.ownerDocument.getSelection()));
  };
  const double = () => {
    const edit = handlers().onEditText;
    if (edit) edit();
    else fromPage();
  };
  root.addEventListener('pointerdown', down);
  root.addEventListener('pointerup', up);
  root.addEventListener('keyup', fromPage);
  root.addEventListener('dblclick', double);
  return () => {
    root.removeEventListener('pointerdown', down);
    root.removeEventListener('pointerup', up);
    root.removeEventListener('keyup', fromPage);
    root.removeEventListener('dblclick', double);
  };
}
