// The drawing rules of "AI 圈選修改": the tools, finishing a stroke (a click draws nothing, a circle
// becomes the ellipse inside its drag box), the quick-note chips, the snapshot size and the texts the
// panel derives from a job.
import type { AnnotationStroke, StrokePoint, StrokeTool } from '../model/annotationBrief.ts';

export const ANNOTATE_TOOLS: readonly { readonly id: StrokeTool; readonly label: string; readonly tooltip: string }[] = [
  { id: 'pen', label: '✎ 筆', tooltip: '自由畫' },
  { id: 'circle', label: '◯ 圈', tooltip: '拖曳畫圈' },
  { id: 'arrow', label: '➜ 箭頭', tooltip: '拖曳畫箭頭指向問題' },
];

export const QUICK_NOTES = ['字太小', '字太大', '擋到臉了', '看不清楚', '不夠吸睛', '要更震撼', '拉近一點', '刪掉這個'] as const;

export const NOTHING_DRAWN = '先在畫面上圈出問題，或寫一句哪裡不 OK。';

const ELLIPSE_STEPS = 32;

/** The finished stroke, or nothing when it is too small to mean anything. */
export function finishStroke(stroke: AnnotationStroke): AnnotationStroke | null {
  const { points } = stroke;
  if (points.length === 0) return null;
  if (stroke.tool === 'pen') return points.length > 1 ? stroke : null;
  const a = points[0];
  const b = points[points.length - 1];
  if (Math.hypot(b.x - a.x, b.y - a.y) < 0.8) return null;
  if (stroke.tool === 'arrow') return { ...stroke, points: [a, b] };
  const cx = (a.x + b.x) / 2;
  const cy = (a.y + b.y) / 2;
  const rx = Math.abs(b.x - a.x) / 2;
  const ry = Math.abs(b.y - a.y) / 2;
  const ellipse: StrokePoint[] = Array.from({ length: ELLIPSE_STEPS + 1 }, (_, k) => {
    const angle = (k / ELLIPSE_STEPS) * 2 * Math.PI;
    return { x: cx + rx * Math.cos(angle), y: cy + ry * Math.sin(angle) };
  });
  // The last point closes the ellipse exactly.
  ellipse[ELLIPSE_STEPS] = ellipse[0];
  return { ...stroke, points: ellipse };
}

/** A point added to a stroke being drawn: the pen keeps every point, circle and arrow their first and latest. */
export function extendStroke(stroke: AnnotationStroke, point: StrokePoint): AnnotationStroke {
  if (stroke.tool === 'pen') return { ...stroke, points: [...stroke.points, point] };
  return { ...stroke, points: [stroke.points[0], point] };
}

/** The note with a quick phrase added after a "，", unless it already holds it. */
export function addQuickNote(note: string, phrase: string): string {
  if (note.includes(phrase)) return note;
  return note.trim() === '' ? phrase : `${note}，${phrase}`;
}

/** The snapshot's size: the canvas at most 1280 pixels wide (never enlarged), each side at least 2. */
export function snapshotSize(canvas: { readonly width: number; readonly height: number }): { width: number; height: number } {
  const scale = Math.min(1, 1280 / Math.max(1, canvas.width));
  return { width: Math.max(2, Math.round(canvas.width * scale)), height: Math.max(2, Math.round(canvas.height * scale)) };
}

/** The message of a failed AI request: an unreachable service names the provider. */
export function annotateFailureMessage(error: unknown, providerName: string): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  if (/failed to fetch|networkerror|load failed|econnrefused/iu.test(text)) {
    return `連不到 ${providerName}（AI 後端沒有啟動）。可以先用離線規則版，或在「軟體設定」換 AI 服務。`;
  }
  return text !== '' ? text : 'AI 沒有回應。';
}

/** The note sent when answering the AI's question: the answer, the first request and the question. */
export function answeredNote(answer: string, firstRequest: string, question: string): string {
  return `${answer}（原本的要求：${[...firstRequest].slice(0, 120).join('')}；AI 先前問：${[...question].slice(0, 160).join('')}）`;
}
