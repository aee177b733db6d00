// Reads where the rendered card puts the main text on the stage: the text box, each chunk's box
// and each character's box, in canvas design units. The card renderer tags the text plane with
// `data-text-clip-id` and each chunk with `data-text-chunk-id`; the fill layer (the one that is not
// hidden from assistive technology) holds the text itself.
import type { StudioCanvas } from '../../../studioPanel.ts';
import { chunkRectFromScreen } from '../../../../model/textChunkEdits.ts';
import type { TextChunk } from '../../../../../../project/ui/model/text/textChunks.ts';
import type { CanvasRect, CharacterBox, ChunkBox } from '../../model/chunkEdits.ts';

function cardPlane(scene: HTMLElement, clipId: string): HTMLElement | null {
  return scene.querySelector<HTMLElement>(`[data-text-clip-id="${CSS.escape(clipId)}"]`);
}

function fillLayer(plane: HTMLElement): HTMLElement | null {
  return plane.querySelector<HTMLElement>('.subtitle-text-fill') ?? plane.querySelector<HTMLElement>('.subtitle-preview-box');
}

/** Screen pixels per design unit of the scene element. */
function unitOf(sceneRect: DOMRect, canvas: StudioCanvas): number {
  return canvas.width > 0 && sceneRect.width > 0 ? sceneRect.width / canvas.width : 1;
}

function toCanvas(rect: DOMRect, sceneRect: DOMRect, k: number): CanvasRect {
  return { x: (rect.left - sceneRect.left) / k, y: (rect.top - sceneRect.top) / k, width: rect.width / k, height: rect.height / k };
}

/** The main text's box on the canvas, or none when the card is not drawn in the scene. */
export function measureTextBox(scene: HTMLElement, clipId: string, canvas: StudioCanvas): CanvasRect | undefined {
  const box = cardPlane(scene, clipId)?.querySelector<HTMLElement>('.subtitle-preview-box');
  if (!box) return undefined;
  const sceneRect = scene.getBoundingClientRect();
  return toCanvas(box.getBoundingClientRect(), sceneRect, unitOf(sceneRect, canvas));
}

/** Each chunk's unrotated box on the canvas, with the rotation it shows at (its own plus the card's). */
export function measureChunkBoxes(
  scene: HTMLElement,
  clipId: string,
  chunks: readonly TextChunk[],
  canvas: StudioCanvas,
  cardRotation: number,
): ReadonlyMap<string, ChunkBox> {
  const boxes = new Map<string, ChunkBox>();
  const plane = cardPlane(scene, clipId);
  if (!plane) return boxes;
  const layer = fillLayer(plane) ?? plane;
  const sceneRect = scene.getBoundingClientRect();
  for (const chunk of chunks) {
    const selector = `[data-text-chunk-id="${CSS.escape(chunk.id)}"]`;
    const element = layer.querySelector<HTMLElement>(selector) ?? plane.querySelector<HTMLElement>(selector);
    if (!element) continue;
    const rect = element.getBoundingClientRect();
    if (rect.width === 0 && rect.height === 0) continue;
    const rotation = chunk.rotation + cardRotation;
    boxes.set(chunk.id, chunkRectFromScreen(sceneRect, canvas.width, rect, element.offsetWidth, element.offsetHeight, rotation));
  }
  return boxes;
}

function hiddenFromReaders(node: Node, root: HTMLElement): boolean {
  for (let element = node.parentElement; element && element !== root; element = element.parentElement) {
    if (element.getAttribute('aria-hidden') === 'true') return true;
  }
  return false;
}

/**
 * Each character's box on the canvas, measured with ranges over the fill layer's text. None when the
 * card is not drawn or its text differs from the clip's (a stand-in picture, a caption at another word).
 */
export function measureCharacterBoxes(scene: HTMLElement, clipId: string, text: string, canvas: StudioCanvas): readonly CharacterBox[] {
  const plane = cardPlane(scene, clipId);
  const layer = plane && fillLayer(plane);
  if (!layer) return [];
  const nodes: { node: Text; start: number }[] = [];
  let length = 0;
  const walker = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (hiddenFromReaders(node, layer)) continue;
    nodes.push({ node: node as Text, start: length });
    length += (node as Text).data.length;
  }
  if (nodes.map((entry) => entry.node.data).join('') !== text) return [];
  const sceneRect = scene.getBoundingClientRect();
  const k = unitOf(sceneRect, canvas);
  const range = document.createRange();
  const boxes: CharacterBox[] = [];
  let offset = 0;
  let index = 0;
  for (const char of text) {
    const start = offset;
    offset += char.length;
    while (index + 1 < nodes.length && nodes[index + 1].start <= start) index += 1;
    const { node, start: nodeStart } = nodes[index];
    const local = start - nodeStart;
    if (char === '\n' || local + char.length > node.data.length) continue;
    range.setStart(node, local);
    range.setEnd(node, local + char.length);
    const rect = range.getBoundingClientRect();
    if (rect.width === 0 && rect.height === 0) continue;
    boxes.push({ startOffset: start, endOffset: offset, ...toCanvas(rect, sceneRect, k) });
  }
  return boxes;
}
