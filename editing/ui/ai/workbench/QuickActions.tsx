// The workbench's quick actions: one-click tools in three categories. The silence cut, shot markers,
// vertical format and highlight short run without the AI; four actions send a fixed request to it;
// four open a tool panel below the grid (the panels themselves come in through `toolPanels`).
import { useRef, useState } from 'react';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { formatFramesAsDuration, SILENCE_PRESETS, type SilencePreset, type SilencePreview } from '../model/silenceCut.ts';
import { closeQuickTool, NO_TOOL, toggleQuickTool, type QuickToolHandlers, type QuickToolId, type QuickToolPanels, type QuickToolState } from './quickTools.ts';
import { SubtitleResultCard, type SubtitleResult } from './SubtitleResultCard.tsx';
import { analyseSilences, cutSilences, exportHighlightShort, highlightSummary, markShotChangesByCommand, type QuickActionServices } from './quickActionRuns.ts';

type CategoryId = 'editing' | 'subtitles' | 'creation';

const CATEGORIES: readonly { readonly id: CategoryId; readonly label: string; readonly hint: string }[] = [
  { id: 'editing', label: '剪輯整理', hint: '節奏、精華與畫面' },
  { id: 'subtitles', label: '字幕與校對', hint: '聽打、修正與翻譯' },
  { id: 'creation', label: '配音與字卡', hint: '聲音與情緒表現' },
];

const COMMON_SUFFIX = '如果專案裡沒有字幕／逐字稿（subtitleCues 是空的），不要猜內容、也不要反問，直接回覆：「請先按『💬 自動上字幕』，聽打完再按一次這個按鈕。」';

/** The fixed AI requests: history label and prompt. */
export const AI_QUICK_PROMPTS = {
  highlight: {
    label: '找 60 秒精華',
    prompt:
      '幫我找出這支影片最精彩、最適合做成 60 秒短影音的段落（總長大約 60 秒，可以是 1～3 段）。只用 add_marker 在每段的開頭和結尾加綠色標記（color: green），label 寫「精華開始」「精華結束」，note 寫為什麼選這段。不要刪除或移動任何片段。回覆時列出每段的開始、結束秒數和理由。',
  },
  chapters: {
    label: '產生 YouTube 章節',
    prompt:
      '幫我依內容把這支影片分成 YouTube 章節（3～10 個）。每個章節開頭用 add_marker 加藍色標記（color: blue），label 寫章節標題。不要刪除或移動任何片段。回覆時用 YouTube 說明欄格式列出章節，例如「0:00 開場」，第一個章節一定要從 0:00 開始。',
  },
  slips: {
    label: '檢查口誤',
    prompt:
      '幫我檢查逐字稿裡的口誤、講錯重講、結巴、重複的句子和「呃、嗯、那個」這類贅字。每個問題的位置用 add_marker 加紅色標記（color: red），label 寫問題類型，note 寫原句和建議怎麼剪。先不要刪除任何片段，讓我自己決定。回覆時列出每個問題的秒數。',
  },
  emotion: {
    label: '自動情緒字卡',
    prompt:
      '幫我依逐字稿找出這支影片情緒最強烈的 3～8 個時刻（好笑、驚訝、激動、感動、吐槽、強調重點），在每個時刻加一張綜藝效果字卡。文字用 add_text 放在 v2 軌（trackId: v2），從那句話開始、長度 1.5～2.5 秒，字要短（2～8 個字，像「笑死」「傻眼」「太扯了吧」「重點！」，不要整句字幕），用 resources.popStyles 挑最符合情緒的 popStyleId，加進場動畫；物件資料庫有很搭的現成字卡就用 add_text_card、有很搭的貼紙可以用 add_library_object 放在字旁邊。字卡不要擋到下面的字幕：放在畫面上半部（位置 yPercent 約 20～35，0 是最上面、100 是最下面），xPercent 在 30～70 之間左右錯開。不要刪除或移動任何片段。回覆時列出每張字卡的秒數、文字和理由。',
  },
} as const;

type AiQuickId = keyof typeof AI_QUICK_PROMPTS;

interface ActionButton {
  readonly id: string;
  readonly category: CategoryId;
  readonly label: string;
  readonly hint: string;
  readonly disabled: boolean;
  /** Pressed (the tools: current with their panel open); absent for the one-shot actions. */
  readonly active?: boolean;
  readonly run: () => void;
}

/** The tools in display order, with their category, label and hint. */
const TOOLS: readonly { readonly id: QuickToolId; readonly category: CategoryId; readonly label: string; readonly hint: string }[] = [
  { id: 'subtitles', category: 'subtitles', label: '自動上字幕', hint: '從實際聲音聽打，再整理字幕' },
  { id: 'script', category: 'subtitles', label: '原稿校正字幕', hint: '依原稿修正文字，保留時間' },
  { id: 'translate', category: 'subtitles', label: '翻譯字幕', hint: '製作翻譯字幕或雙語字幕' },
  { id: 'tts', category: 'creation', label: '文字轉語音', hint: '把文字轉成配音，新增到聲音軌' },
];

export interface QuickActionsProps extends QuickToolHandlers {
  readonly project: ProjectDocument;
  readonly currentProject: () => ProjectDocument;
  readonly selectedClipIds: readonly string[];
  readonly busy: boolean;
  readonly aiUsable: boolean;
  readonly onAskAI: (prompt: string, label: string, withResources: boolean) => void;
  readonly onMakeVertical?: () => void;
  readonly onRenderJob?: (job: unknown) => void;
  readonly onMessage: (text: string) => void;
  readonly services: QuickActionServices;
  readonly newCommandId: (kind: string) => string;
  readonly providerId?: string;
  readonly aiLabel?: string;
  /** The tool panels by tool; a tool without one still toggles but shows nothing. */
  readonly toolPanels?: QuickToolPanels;
  /** The transcription's status for the subtitle result card of the `subtitles` category. */
  readonly result?: SubtitleResult;
}

export function QuickActions(props: QuickActionsProps) {
  const { project, busy: workbenchBusy, aiUsable, onMessage, services } = props;
  const [category, setCategory] = useState<CategoryId>('editing');
  const [preset, setPreset] = useState<SilencePreset>(SILENCE_PRESETS[0]);
  const [preview, setPreview] = useState<SilencePreview | null>(null);
  const [analysing, setAnalysing] = useState(false);
  const [cutting, setCutting] = useState(false);
  const [shots, setShots] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [tools, setTools] = useState<QuickToolState>(NO_TOOL);
  // One command id per silence preview: a retry after a time-out reuses it, so the bus does not cut twice.
  const cutId = useRef('');
  const busy = workbenchBusy || analysing || cutting || shots;

  const analyse = async (chosen: SilencePreset) => {
    setPreset(chosen);
    setPreview(null);
    setAnalysing(true);
    const found = await analyseSilences(props.currentProject(), props.selectedClipIds, chosen, services, onMessage);
    cutId.current = found ? props.newCommandId('silence') : '';
    setPreview(found);
    setAnalysing(false);
  };
  const cut = async () => {
    if (!preview) return;
    setCutting(true);
    if (await cutSilences(props.currentProject(), preview, cutId.current, services, onMessage)) setPreview(null);
    setCutting(false);
  };
  const markShots = async () => {
    setShots(true);
    await markShotChangesByCommand(props.currentProject(), props.newCommandId('shots'), services, onMessage, props.currentProject);
    setShots(false);
  };
  const highlights = highlightSummary(project);
  const exportShort = async () => {
    setExporting(true);
    const job = await exportHighlightShort(props.currentProject(), services, onMessage);
    if (job) props.onRenderJob?.(job);
    setExporting(false);
  };
  const ask = (id: AiQuickId) => props.onAskAI(`${AI_QUICK_PROMPTS[id].prompt}\n${COMMON_SUFFIX}`, AI_QUICK_PROMPTS[id].label, id === 'emotion');

  // Which tools exist and when they are greyed; the subtitle and speech panels also need their handler.
  const toolPresent: Record<QuickToolId, boolean> = {
    subtitles: Boolean(props.onAutoSubtitle || props.onReplaceSubtitles),
    script: Boolean(props.onUpdateClips),
    translate: Boolean(props.onUpdateClips),
    tts: Boolean(props.onTextToSpeech),
  };
  const toolDisabled = (id: QuickToolId) => busy || (id === 'translate' && !aiUsable);
  const panelAllowed: Record<QuickToolId, boolean> = {
    subtitles: Boolean(props.onReplaceSubtitles),
    script: toolPresent.script,
    translate: toolPresent.translate,
    tts: Boolean(props.onTextToSpeech),
  };
  const toolButton = (id: QuickToolId): ActionButton[] => {
    const tool = TOOLS.find((entry) => entry.id === id)!;
    if (!toolPresent[id]) return [];
    const active = tools.current === id && tools.open[id] === true;
    return [{ ...tool, disabled: toolDisabled(id), active, run: () => setTools((state) => toggleQuickTool(state, id)) }];
  };

  const buttons: ActionButton[] = [
    {
      id: 'silence',
      category: 'editing',
      label: analysing ? '分析中……' : '去停頓',
      hint: '先分析聲音，確認後才剪除空白',
      disabled: busy,
      run: () => void analyse(preset),
    },
    { id: 'shots', category: 'editing', label: shots ? '分析中……' : '標出換鏡頭', hint: '分析畫面，在換鏡處加上標記', disabled: busy, run: () => void markShots() },
    { id: 'highlight', category: 'editing', label: '找 60 秒精華', hint: 'AI 建議精彩段落，先預覽再套用', disabled: busy || !aiUsable, run: () => ask('highlight') },
    ...(props.onMakeVertical
      ? [{ id: 'vertical', category: 'editing' as const, label: '直式版', hint: '將專案畫面改成 9:16', disabled: busy, run: props.onMakeVertical }]
      : []),
    { id: 'chapters', category: 'editing', label: 'YouTube 章節', hint: '依內容整理章節與時間標記', disabled: busy || !aiUsable, run: () => ask('chapters') },
    ...(highlights.ranges.length > 0 && props.onRenderJob
      ? [
          {
            id: 'exportShort',
            category: 'editing' as const,
            label: exporting ? '送出中……' : `精華→直式短片（${highlights.ranges.length} 段）`,
            hint: `總長 ${formatFramesAsDuration(highlights.frames, project.fps)} · 直式 9:16`,
            disabled: busy || exporting,
            run: () => void exportShort(),
          },
        ]
      : []),
    ...toolButton('subtitles'),
    ...toolButton('script'),
    { id: 'slips', category: 'subtitles', label: '檢查口誤', hint: '標記疑似口誤、重複與贅字', disabled: busy || !aiUsable, run: () => ask('slips') },
    ...toolButton('translate'),
    ...toolButton('tts'),
    { id: 'emotion', category: 'creation', label: '情緒字卡', hint: '依內容建議字卡，確認後才加入', disabled: busy || !aiUsable, run: () => ask('emotion') },
  ];

  return (
    <section className="ai-quick-actions" aria-label="AI 快速工具">
      <div className="ai-quick-categories" role="group" aria-label="AI 工作分類">
        {CATEGORIES.map((entry) => (
          <button key={entry.id} type="button" aria-pressed={category === entry.id} onClick={() => setCategory(entry.id)}>
            <strong>{entry.label}</strong>
            <small>{entry.hint}</small>
          </button>
        ))}
      </div>
      <div className="ai-quick-grid">
        {buttons
          .filter((button) => button.category === category)
          .map((button) => (
            <button key={button.id} type="button" data-action={button.id} aria-pressed={button.active} disabled={button.disabled} onClick={button.run}>
              <strong>{button.label}</strong>
              <small>{button.hint}</small>
            </button>
          ))}
      </div>
      {TOOLS.filter((tool) => tools.open[tool.id] && panelAllowed[tool.id] && props.toolPanels?.[tool.id]).map((tool) => (
        // An open panel stays mounted (keeping what the user typed) and is hidden while another
        // tool or category is current.
        <div key={tool.id} className="ai-tool-panel" data-tool={tool.id} hidden={!(category === tool.category && tools.current === tool.id)}>
          {props.toolPanels![tool.id]!({
            project,
            currentProject: props.currentProject,
            selectedClipIds: props.selectedClipIds,
            disabled: toolDisabled(tool.id),
            aiUsable,
            providerId: props.providerId ?? '',
            aiLabel: props.aiLabel ?? 'AI',
            onMessage,
            onClose: () => setTools((state) => closeQuickTool(state, tool.id)),
            onAutoSubtitle: props.onAutoSubtitle,
            onReplaceSubtitles: props.onReplaceSubtitles,
            onUpdateClips: props.onUpdateClips,
            onTextToSpeech: props.onTextToSpeech,
          })}
        </div>
      ))}
      {category === 'subtitles' && props.result && <SubtitleResultCard result={props.result} />}
      {category === 'editing' && preview && (
        <div className="ai-silence-preview" data-testid="silence-preview">
          <p>
            找到 {preview.ranges.length} 段停頓，共 {formatFramesAsDuration(preview.frames, project.fps)}
          </p>
          <p className="ai-muted">（分析了 {preview.clipCount} 段聲音；所有軌道會一起剪，畫面和聲音不會錯開）</p>
          <div role="radiogroup" aria-label="去停頓強度">
            {SILENCE_PRESETS.map((entry) => (
              <button
                key={entry.id}
                type="button"
                role="radio"
                aria-checked={preview.preset === entry.id}
                title={entry.hint}
                disabled={busy}
                onClick={() => entry.id !== preview.preset && void analyse(entry)}
              >
                {entry.label}
              </button>
            ))}
          </div>
          <div className="ai-silence-actions">
            <button type="button" disabled={busy} onClick={() => void cut()}>
              {cutting ? '剪輯中……' : '確認剪掉'}
            </button>
            <button type="button" disabled={cutting} onClick={() => setPreview(null)}>
              取消
            </button>
          </div>
        </div>
      )}
    </section>
  );
}
