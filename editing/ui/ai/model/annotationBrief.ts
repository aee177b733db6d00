// "AI 圈選修改": the user's pen strokes over a preview frame turned into a structured brief (where,
// what is under it, what the user said) and the prompt text sent to an AI; and the offline rules
// planner that turns a brief into operations by keyword rules when the provider is "mock".
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { clipEndFrame } from '../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { normalizeTextStyle } from '../../../../project/ui/model/text/textStyle.ts';
import { formatTimecode } from '../../../../project/ui/model/timeDisplay.ts';
import { isTrackPlaying } from '../../../../project/ui/model/tracks.ts';
import { popStyleById } from '../../../../pages/ui/textCards/presetTables.ts';
import type { EditPlan } from './editPlans.ts';

export const ANNOTATION_RULES_MODEL = 'annotation-rules-v1';
const MAX_STROKES = 16;
const MAX_STROKE_POINTS = 48;

export type StrokeTool = 'pen' | 'circle' | 'arrow';

export interface StrokePoint {
  readonly x: number;
  readonly y: number;
}

export interface AnnotationStroke {
  readonly id: string;
  readonly tool: StrokeTool;
  readonly points: readonly StrokePoint[];
}

/** A box in percent of the frame. */
export interface PercentBox {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

export interface AnnotationTarget {
  readonly clipId: string;
  readonly label: string;
  readonly kind: 'text' | 'video' | 'image';
  readonly trackId: string;
  readonly overlap: number;
  readonly box: PercentBox;
  readonly text?: string;
  readonly frameOffset: number;
}

export interface AnnotationBrief {
  readonly frame: number;
  readonly timecode: string;
  readonly note: string;
  readonly canvas: { readonly width: number; readonly height: number };
  readonly region: PercentBox | null;
  readonly regionLabel: string;
  readonly arrowTip?: StrokePoint;
  readonly strokes: readonly AnnotationStroke[];
  readonly targets: readonly AnnotationTarget[];
}

const round1 = (value: number) => Math.round(value * 10) / 10;
const round2 = (value: number) => Math.round(value * 100) / 100;
const round3 = (value: number) => Math.round(value * 1000) / 1000;
const clampTo = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));
const finite = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

function cleanPoint(point: StrokePoint): StrokePoint {
  return { x: round1(clampTo(finite(point.x, 0), 0, 100)), y: round1(clampTo(finite(point.y, 0), 0, 100)) };
}

/** At most 48 points, taken at evenly spread indexes (the first and the last always among them). */
export function resampleStroke(points: readonly StrokePoint[]): readonly StrokePoint[] {
  if (points.length <= MAX_STROKE_POINTS) return points;
  const n = points.length;
  return Array.from({ length: MAX_STROKE_POINTS }, (_, i) => points[Math.round((i * (n - 1)) / (MAX_STROKE_POINTS - 1))]);
}

function boundingBox(points: readonly StrokePoint[]): PercentBox | null {
  if (points.length === 0) return null;
  const xs = points.map((point) => point.x);
  const ys = points.map((point) => point.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x: round1(x), y: round1(y), width: round1(Math.max(...xs) - x), height: round1(Math.max(...ys) - y) };
}

/** Where the box lies by thirds of the picture; "整個畫面" without a box. */
export function regionLabelOf(box: PercentBox | null): string {
  if (!box) return '整個畫面';
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  const column = cx < 33.3 ? '左' : cx > 66.6 ? '右' : '中';
  const row = cy < 33.3 ? '上' : cy > 66.6 ? '下' : '中';
  if (column === '中' && row === '中') return '畫面正中央';
  if (row === '中') return `畫面${column}側`;
  if (column === '中') return `畫面${row}方`;
  return `畫面${column}${row}`;
}

function roundBox(box: PercentBox): PercentBox {
  return { x: round1(box.x), y: round1(box.y), width: round1(box.width), height: round1(box.height) };
}

/** The estimated box of a text clip, in percent of the canvas. */
export function estimateTextBox(clip: Clip, canvas: { readonly width: number; readonly height: number }): PercentBox {
  const style = normalizeTextStyle(clip.textStyle);
  const scale = finite(clip.transform?.scale, 1);
  const text = typeof clip.text === 'string' && clip.text !== '' ? clip.text : clip.label;
  const lines = text.split('\n');
  const weightOf = (line: string) => [...line].reduce((sum, char) => sum + ((char.codePointAt(0) ?? 0) <= 0xff ? 0.55 : 1), 0);
  const widest = Math.max(1, ...lines.map(weightOf));
  const fontPx = style.fontSize * scale;
  const maxWidth = (style.widthPercent / 100) * canvas.width;
  const box = style.backgroundBox;
  const boxOn = isRecord(box) && box.enabled === true;
  const padX = boxOn ? finite(box.paddingX, 0) : 0;
  const padY = boxOn ? finite(box.paddingY, 0) : 0;
  const width = Math.min(maxWidth, widest * fontPx + Math.max(0, widest - 1) * style.letterSpacing) + 2 * padX;
  const lineCount = lines.reduce((sum, line) => sum + Math.max(1, Math.ceil(([...line].length * fontPx) / Math.max(1, maxWidth))), 0);
  const height = lineCount * fontPx * (style.lineHeight || 1.18) + 2 * padY;
  const cx = style.xPercent + finite(clip.transform?.xPercent, 0);
  const cy = style.yPercent + finite(clip.transform?.yPercent, 0);
  const w = (width / Math.max(1, canvas.width)) * 100;
  const h = (height / Math.max(1, canvas.height)) * 100;
  return roundBox({ x: cx - w / 2, y: cy - h / 2, width: w, height: h });
}

function intersection(a: PercentBox, b: PercentBox): number {
  const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

/** A side below 1 widened to 1 around its start minus 0.5. */
function widened(box: PercentBox): PercentBox {
  const [x, width] = box.width < 1 ? [box.x - 0.5, 1] : [box.x, box.width];
  const [y, height] = box.height < 1 ? [box.y - 0.5, 1] : [box.y, box.height];
  return { x, y, width, height };
}

function targetsAt(project: ProjectDocument, frame: number, labelBox: PercentBox | null, canvas: { width: number; height: number }): AnnotationTarget[] {
  const targets: AnnotationTarget[] = [];
  const measured = labelBox ? widened(labelBox) : null;
  for (const clip of project.clips) {
    const track = project.tracks.find((candidate) => candidate.id === clip.trackId);
    if (!track || track.type === 'audio' || !isTrackPlaying(track, project.tracks)) continue;
    if (!(clip.timelineStartFrame <= frame && frame < clipEndFrame(clip))) continue;
    const isText = typeof clip.text === 'string' && clip.text !== '';
    const asset = project.assets.find((candidate) => candidate.id === clip.assetId);
    const kind = isText ? 'text' : asset?.type === 'video' || asset?.type === 'image' ? asset.type : undefined;
    if (kind === undefined) continue;
    let box: PercentBox;
    if (kind === 'text') box = estimateTextBox(clip, canvas);
    else {
      const scale = finite(clip.transform?.scale, 1);
      const side = 100 * scale;
      box = roundBox({ x: 50 + finite(clip.transform?.xPercent, 0) - side / 2, y: 50 + finite(clip.transform?.yPercent, 0) - side / 2, width: side, height: side });
    }
    const overlap = measured ? intersection(box, measured) / (measured.width * measured.height) : kind === 'text' ? 0 : 1;
    if (measured && overlap <= 0) continue;
    targets.push({
      clipId: clip.id,
      label: clip.label,
      kind,
      trackId: clip.trackId,
      overlap: round3(overlap),
      box,
      ...(kind === 'text' ? { text: [...String(clip.text || clip.label)].slice(0, 120).join('') } : {}),
      frameOffset: frame - clip.timelineStartFrame,
    });
  }
  return targets.sort((a, b) => {
    if ((a.kind === 'text') !== (b.kind === 'text') && a.overlap > 0.05 && b.overlap > 0.05) return a.kind === 'text' ? -1 : 1;
    return b.overlap - a.overlap;
  });
}

export interface AnnotationInput {
  readonly frame: number;
  readonly note: string;
  readonly strokes: readonly AnnotationStroke[];
  readonly canvas: { readonly width: number; readonly height: number };
}

/** The brief of a drawing at a frame. */
export function buildAnnotation(project: ProjectDocument, input: AnnotationInput): AnnotationBrief {
  const fps = project.fps > 0 ? project.fps : 30;
  const strokes = input.strokes
    .filter((stroke) => stroke.points.length > 0)
    .slice(-MAX_STROKES)
    .map((stroke) => ({ ...stroke, points: resampleStroke(stroke.points).map(cleanPoint) }));
  const region = boundingBox(strokes.flatMap((stroke) => stroke.points));
  const lastArrow = [...strokes].reverse().find((stroke) => stroke.tool === 'arrow' && stroke.points.length >= 2);
  const arrowTip = lastArrow ? lastArrow.points[lastArrow.points.length - 1] : undefined;
  const labelBox = region ?? (arrowTip ? { x: arrowTip.x - 2, y: arrowTip.y - 2, width: 4, height: 4 } : null);
  return {
    frame: input.frame,
    timecode: formatTimecode(input.frame, fps),
    note: [...input.note.trim()].slice(0, 500).join(''),
    canvas: { width: input.canvas.width, height: input.canvas.height },
    region,
    regionLabel: regionLabelOf(labelBox),
    ...(arrowTip ? { arrowTip } : {}),
    strokes,
    targets: targetsAt(project, input.frame, labelBox, input.canvas),
  };
}

const PROMPT_RULES = [
  '修正類的要求：只回傳修正這個位置問題所需的最少時間軸操作（例如 set_text_style、set_text_motion、set_transform、apply_camera_effect、delete_clip、add_marker）。',
  '新增／模仿製作類的要求（使用者說「模仿」「製作」「做一個」「加上」…）：可以用 add_text 新增文字圖層，再用 set_text_style、set_text_motion 把樣式與動態調成接近截圖裡看到的樣子；放在 v2 軌，起點用這一格，長度預設 3 秒（依專案 fps 換算成格數）。',
  '不要為了時間或位置反問使用者，直接用上面的預設值；只有缺少『無法從畫面推測』的關鍵資訊才反問，而且一次只問一個問題。',
  '專案裡沒有的素材（例如火焰）不要硬編：照常做能做的部分，並在 reply 說明缺什麼，用 add_marker 標記待補。',
  '不確定時用 add_marker 標記並在 note 說明建議，不要做大範圍刪除。',
];

/** The prompt text of a brief. */
export function annotationPrompt(brief: AnnotationBrief): string {
  const lines = [
    `【AI 圈選修改】使用者在 ${brief.timecode}（第 ${brief.frame} 格）的預覽畫面上用筆圈出不滿意的地方。`,
    `使用者說：${brief.note || '（沒有文字說明，請依圈選位置判斷最可能的問題）'}`,
    `圈選位置：${brief.regionLabel}${brief.region ? `（x ${brief.region.x}%、y ${brief.region.y}%、寬 ${brief.region.width}%、高 ${brief.region.height}%）` : ''}`,
  ];
  if (brief.arrowTip) lines.push(`箭頭指向：x ${brief.arrowTip.x}%、y ${brief.arrowTip.y}%`);
  if (brief.targets.length > 0) {
    lines.push('被圈到的 clip（依重疊程度排序）：');
    for (const target of brief.targets.slice(0, 6)) {
      lines.push(
        `- ${target.kind} clipId=${target.clipId} 「${target.text ?? target.label}」 重疊 ${Math.round(target.overlap * 100)}%，播放頭在 clip 第 ${target.frameOffset} 格`,
      );
    }
  } else lines.push('圈選範圍內沒有可辨識的 clip。');
  return [...lines, ...PROMPT_RULES].join('\n');
}

const INTENTS = {
  remove: /刪|不要|拿掉|多餘|去掉|移除|刪掉/u,
  smaller: /太大|縮小|小一點|太擠|太佔/u,
  bigger: /太小|放大|大一點|不明顯|看不到|看不見/u,
  move: /擋|遮|位置|移|偏|蓋到|壓到|往上|往下|往左|往右|太上|太下|太左|太右/u,
  readability: /看不清|不好讀|不清楚|顏色|對比|太淡|融入|背景|看不懂/u,
  emphasis: /單調|無聊|沒力|不夠|加強|強調|重點|吸睛|爆|亮點|平淡|沒感覺/u,
  impact: /震|驚|抖|衝擊|張力|嚇/u,
  motion: /動畫|動態|出現|跳出|動一下|太死|不會動|太快|太慢/u,
  closer: /太遠|特寫|拉近|裁|看不到臉|主體太小/u,
  tilted: /歪|斜|轉/u,
} as const;

type Intent = keyof typeof INTENTS;

const READABLE_STROKE = (fontSize: number) => ({ id: 'ai_stroke', enabled: true, color: '#000000', width: Math.max(3, Math.round(fontSize / 9)), opacity: 1, order: 0 });
const READABLE_SHADOW = { enabled: true, color: '#000000', blur: 10, opacity: 0.6, x: 0, y: 3 };

/** The new centre of a text that should move away from the drawing. */
function movedTextPosition(note: string, style: { xPercent: number; yPercent: number }, region: PercentBox | null, box: PercentBox): { x: number; y: number } {
  let { xPercent: x, yPercent: y } = style;
  const clampY = (value: number) => clampTo(value, 6, 94);
  const clampX = (value: number) => clampTo(value, 8, 92);
  let explicit = false;
  if (/往上|太下/u.test(note)) [y, explicit] = [clampY(y - 12), true];
  else if (/往下|太上/u.test(note)) [y, explicit] = [clampY(y + 12), true];
  if (/往左|太右/u.test(note)) [x, explicit] = [clampX(x - 12), true];
  else if (/往右|太左/u.test(note)) [x, explicit] = [clampX(x + 12), true];
  if (!explicit) {
    const area = region ?? box;
    const half = box.height / 2;
    const below = area.y + area.height / 2 > 50;
    y = round1(clampY(below ? Math.max(area.y + area.height + half + 3, 80) : Math.min(area.y - half - 3, 18)));
  }
  return { x, y };
}

/** A preset's look scaled from its 3840 × 2160 design canvas to the project's, for a text of `fontSize`. */
function presetPatch(presetId: string, fontSize: number, canvasWidth: number): { patch: JsonRecord; name: string } | undefined {
  const preset = popStyleById(presetId);
  if (!preset) return undefined;
  const style = normalizeTextStyle(preset.style);
  const scale = canvasWidth / 3840;
  const ratio = fontSize / Math.max(1, style.fontSize);
  const shadow = { ...style.shadow, blur: round2(style.shadow.blur * scale), x: round2(style.shadow.x * scale), y: round2(style.shadow.y * scale) };
  const strokes = style.strokes.map((stroke) => ({ ...stroke, width: round2(stroke.width * ratio) }));
  return { patch: { color: style.color, fontWeight: style.fontWeight, shadow, strokes }, name: preset.name };
}

/** The operations a rule produces and the summary parts that describe them. */
interface RuleOutcome {
  ops: JsonRecord[];
  parts: string[];
}

type IntentTest = (intent: Intent) => boolean;

function textOperations(project: ProjectDocument, brief: AnnotationBrief, target: AnnotationTarget, has: IntentTest): RuleOutcome {
  const clip = project.clips.find((candidate) => candidate.id === target.clipId);
  const style = normalizeTextStyle(clip?.textStyle);
  const text = target.text ?? target.label;
  if (has('remove')) return { ops: [{ op: 'delete_clip', clipId: target.clipId }], parts: [`刪除文字「${text}」`] };
  const ops: JsonRecord[] = [];
  const parts: string[] = [];
  const patch: Record<string, unknown> = {};
  const note = brief.note;
  if (has('bigger') && !/看不清|不好讀/u.test(note)) {
    patch.fontSize = Math.min(2000, Math.round(1.3 * style.fontSize));
    parts.push(`字級放大到 ${String(patch.fontSize)}px`);
  } else if (has('smaller')) {
    patch.fontSize = Math.max(12, Math.round(0.78 * style.fontSize));
    parts.push(`字級縮小到 ${String(patch.fontSize)}px`);
  }
  if (has('move')) {
    const { x, y } = movedTextPosition(note, style, brief.region, target.box);
    if (x !== style.xPercent) patch.xPercent = x;
    if (y !== style.yPercent) patch.yPercent = y;
    parts.push(`把文字移到 x ${x}%、y ${y}%，避開圈選處`);
  }
  if (has('readability')) {
    Object.assign(patch, { color: '#ffffff', strokes: [READABLE_STROKE(style.fontSize)], shadow: READABLE_SHADOW });
    parts.push('加上白字黑框與陰影，提高可讀性');
  }
  if (has('emphasis') || has('impact')) {
    const found = presetPatch(has('impact') ? 'korvel4k_pop_variety_red_burst' : 'korvel4k_pop_variety_yellow', style.fontSize, brief.canvas.width);
    if (found) {
      Object.assign(patch, found.patch);
      parts.push(`改成「${found.name}」樣式`);
    }
  }
  if (Object.keys(patch).length > 0) ops.push({ op: 'set_text_style', clipId: target.clipId, textStyle: patch });
  if (has('emphasis') || has('impact') || has('motion')) {
    const impact = has('impact');
    ops.push({
      op: 'set_text_motion',
      clipId: target.clipId,
      enterAnimation: impact
        ? { type: 'stampIn', duration: 0.35, easing: 'linear', intensity: 80 }
        : { type: 'popIn', duration: 0.3, easing: 'easeOutBack', intensity: 80 },
      loopAnimation: impact ? { type: 'jitter', duration: 0.6, intensity: 80 } : { type: 'pulse', duration: 1.2, intensity: 80 },
      exitAnimation: { type: 'popOut', duration: 0.2, easing: 'easeInBack', intensity: 80 },
    });
    parts.push(impact ? '加上蓋章進場＋抖動' : '加上彈出進場＋呼吸強調');
  }
  if (ops.length === 0 && note === '') {
    ops.push({ op: 'set_text_style', clipId: target.clipId, textStyle: { strokes: [READABLE_STROKE(style.fontSize)], shadow: READABLE_SHADOW } });
    parts.push('沒有說明，先加強文字外框與陰影');
  }
  return { ops, parts };
}

function pictureOperations(project: ProjectDocument, brief: AnnotationBrief, target: AnnotationTarget, has: IntentTest): RuleOutcome {
  const clip = project.clips.find((candidate) => candidate.id === target.clipId);
  if (has('impact')) {
    const shake = brief.note.includes('抖');
    return {
      ops: [{ op: 'apply_camera_effect', clipId: target.clipId, effect: shake ? 'shake' : 'zoomPunch', frameOffset: target.frameOffset }],
      parts: [shake ? '在這裡加鏡頭抖動' : '在這裡加震驚放大'],
    };
  }
  if (has('emphasis'))
    return { ops: [{ op: 'apply_camera_effect', clipId: target.clipId, effect: 'doubleZoom', frameOffset: target.frameOffset }], parts: ['加二段放大強調這一刻'] };
  const region = brief.region;
  if ((has('closer') || has('bigger')) && region) {
    const current = finite(clip?.transform?.scale, 1);
    const scale = Math.min(2.5, Math.max(1.15, current * Math.min(1.8, 60 / Math.max(10, region.width, region.height))));
    const limit = (scale - 1) * 50;
    const xPercent = round1(clampTo(-(region.x + region.width / 2 - 50) * scale, -limit, limit));
    const yPercent = round1(clampTo(-(region.y + region.height / 2 - 50) * scale, -limit, limit));
    return {
      ops: [{ op: 'set_transform', clipId: target.clipId, transform: { scale: round2(scale), xPercent, yPercent } }],
      parts: [`畫面放大 ${round2(scale)} 倍並對準圈選處`],
    };
  }
  if (has('tilted') && finite(clip?.transform?.rotation, 0) !== 0)
    return { ops: [{ op: 'set_transform', clipId: target.clipId, transform: { rotation: 0 } }], parts: ['把畫面轉正'] };
  if (has('remove')) {
    return {
      ops: [
        {
          op: 'add_marker',
          frame: brief.frame,
          label: 'AI：建議刪除',
          color: 'red',
          note: `使用者圈出${brief.regionLabel}想拿掉「${target.label}」這段，請確認刪除範圍`,
        },
      ],
      parts: ['影片主畫面不直接刪除，先標記建議刪除的位置'],
    };
  }
  return { ops: [], parts: [] };
}

/** The offline plan of a brief. */
export function planFromAnnotationOffline(project: ProjectDocument, brief: AnnotationBrief, now: Date = new Date()): EditPlan {
  const has = (intent: Intent) => INTENTS[intent].test(brief.note);
  const target =
    brief.targets.find((candidate) => candidate.kind === 'text' && candidate.overlap > 0.05) ??
    brief.targets.find((candidate) => candidate.kind === 'video' || candidate.kind === 'image') ??
    brief.targets[0];
  let result: RuleOutcome = { ops: [], parts: [] };
  if (target) result = target.kind === 'text' ? textOperations(project, brief, target, has) : pictureOperations(project, brief, target, has);
  if (result.ops.length === 0) {
    result = {
      ops: [
        {
          op: 'add_marker',
          frame: brief.frame,
          label: 'AI 圈選待處理',
          color: 'yellow',
          note: `${brief.regionLabel}：${brief.note || '使用者圈出此處'}（AI 無法判斷要怎麼改，請補充說明或手動調整）`,
        },
      ],
      parts: ['無法判斷修改方式，先在時間軸標記'],
    };
  }
  return {
    id: `ai_annotate_${now.getTime()}`,
    provider: 'mock',
    model: ANNOTATION_RULES_MODEL,
    prompt: `圈選修改：${brief.note || brief.regionLabel}`,
    createdAt: now.toISOString(),
    summary: result.parts.join('；'),
    operations: result.ops,
  };
}
