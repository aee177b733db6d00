// The AI workbench ("AI 剪接對話"): a conversation with an outside AI provider about the open project.
// Every edit the AI proposes comes as a plan to review: single operations can be left out, the kept
// list is validated against the current document, each operation shows where it lands, and only
// "套用保留項目" sends it as one agent edit. The conversation is kept in the document.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import type { AiConnection } from '../../../../project/ui/model/settings.ts';
import { isRecord, type JsonRecord } from '../../../../project/ui/model/records.ts';
import { collectAiResources, resolveLibraryOperations, type AiResourceSources } from '../model/aiResources.ts';
import { validateEditPlan, type EditPlan, type PlanValidation } from '../model/editPlans.ts';
import { COMMAND_LINE_PROVIDERS, PROVIDER_LABELS, providerList, resolveAiProvider, type CommandLineProvider } from '../model/aiProviders.ts';
import { describeReviewOperation, makeChatMessage, operationReviewRange, type AiChatMessage } from '../model/workbenchReview.ts';
import { AiProviderGuide } from './AiProviderGuide.tsx';
import { QuickActions } from './QuickActions.tsx';
import type { SubtitleResult } from './SubtitleResultCard.tsx';
import type { QuickActionServices } from './quickActionRuns.ts';
import type { QuickToolHandlers, QuickToolPanels } from './quickTools.ts';

export const APPLY_TIMEOUT_MS = 60000;

export interface WorkbenchServices extends QuickActionServices {
  requestAiChat(request: {
    readonly project: unknown;
    readonly prompt: string;
    readonly history: unknown;
    readonly selectedClipId?: string | null;
    readonly providerId: string;
    readonly resources?: unknown;
  }): Promise<{ readonly intent: unknown; readonly reply: unknown; readonly plan: unknown; readonly applyCommand: unknown }>;
  loadAiProviders(): Promise<unknown>;
  openProviderDocs(): Promise<void>;
  /** The library and fonts a request that asks for resources sends along. */
  readonly aiResources?: AiResourceSources;
}

export interface AiWorkbenchPanelProps extends QuickToolHandlers {
  readonly project: ProjectDocument;
  readonly currentProject: () => ProjectDocument;
  readonly selectedClipIds: readonly string[];
  readonly selectedClipId?: string;
  readonly services: WorkbenchServices;
  readonly onChatHistoryChange: (messages: readonly AiChatMessage[]) => void;
  readonly onAIConnectionChange?: (connection: AiConnection) => void;
  readonly onReviewOperation?: (operation: unknown, mode: 'jump' | 'play') => void;
  readonly onMakeVertical?: () => void;
  readonly onRenderJob?: (job: unknown) => void;
  readonly newCommandId?: (kind: string) => string;
  /** The quick actions' tool panels (subtitle processing, script correction, translation, speech). */
  readonly toolPanels?: QuickToolPanels;
  /** The transcription's status, shown as the quick actions' subtitle result card. */
  readonly subtitleResult?: SubtitleResult;
}

const INITIAL_NOTICE = 'AI 會先回答或提出剪輯計畫；確認後才會改動時間軸。';
const errorText = (error: unknown, fallback: string) => (error instanceof Error && error.message !== '' ? error.message : fallback);

function defaultCommandId(kind: string): string {
  return `${kind}_${Date.now().toString(36)}_${Math.random().toString(36).slice(2, 8)}`;
}

function historyOf(project: ProjectDocument): readonly AiChatMessage[] {
  return project.aiChatHistory.filter((entry): entry is AiChatMessage => isRecord(entry) && typeof entry.content === 'string');
}

/** The connection record of a provider chosen in the workbench. */
export function providerConnection(id: CommandLineProvider): AiConnection {
  return { providerId: id, providerName: PROVIDER_LABELS[id], status: 'connected', model: `${id}-default`, userChosen: true };
}

interface CurrentPlan {
  readonly plan: EditPlan;
  readonly command: JsonRecord;
  readonly validation: PlanValidation;
}

export function AiWorkbenchPanel(props: AiWorkbenchPanelProps) {
  const { project, services } = props;
  const newCommandId = props.newCommandId ?? defaultCommandId;
  const [providers, setProviders] = useState<readonly unknown[] | null>(null);
  const [checking, setChecking] = useState(false);
  const [prompt, setPrompt] = useState('');
  const [generating, setGenerating] = useState(false);
  const [applying, setApplying] = useState(false);
  const [notice, setNotice] = useState(INITIAL_NOTICE);
  const [current, setCurrent] = useState<CurrentPlan | null>(null);
  const [excluded, setExcluded] = useState<readonly number[]>([]);
  const historyEnd = useRef<HTMLDivElement>(null);
  const choice = resolveAiProvider(project.aiConnection.providerId, providers);
  const history = historyOf(project);

  const readProviders = async () => {
    setChecking(true);
    try {
      setProviders(providerList(await services.loadAiProviders()));
    } catch {
      // The list stays unread: the chosen provider then counts as usable.
    } finally {
      setChecking(false);
    }
  };
  useEffect(() => {
    void readProviders();
    // Read once when the panel first shows.
  }, []);
  // Another project drops the plan under review.
  useEffect(() => {
    setCurrent(null);
    setExcluded([]);
  }, [project.id]);
  useEffect(() => {
    historyEnd.current?.scrollIntoView?.({ block: 'nearest' });
  }, [history.length, generating]);

  const kept = useMemo(() => (current ? current.plan.operations.filter((_, index) => !excluded.includes(index)) : []), [current, excluded]);
  const validation = useMemo(() => {
    if (!current) return null;
    if (excluded.length === 0) return current.validation;
    return validateEditPlan(project, { ...current.plan, operations: kept });
  }, [current, excluded, kept, project]);

  const send = async (request?: { readonly prompt: string; readonly label: string; readonly withResources: boolean }) => {
    const text = (request?.prompt ?? prompt).trim();
    if (text === '' || generating || applying || !choice.usable) return;
    const before = historyOf(props.currentProject());
    const asked = makeChatMessage('user', request ? `【${request.label}】` : text);
    props.onChatHistoryChange([...before, asked]);
    if (!request) setPrompt('');
    setNotice(`${choice.label} 正在讀取目前的時間軸與逐字稿……`);
    setGenerating(true);
    try {
      const sources = request?.withResources ? services.aiResources : undefined;
      const resources = sources ? await collectAiResources(props.currentProject(), sources) : undefined;
      const reply = await services.requestAiChat({
        project: props.currentProject(),
        prompt: text,
        history: before,
        selectedClipId: props.selectedClipId ?? props.selectedClipIds[0] ?? null,
        providerId: choice.id,
        ...(resources ? { resources } : {}),
      });
      let plan = isRecord(reply.plan) && Array.isArray(reply.plan.operations) ? (reply.plan as unknown as EditPlan) : null;
      let applyCommand = reply.applyCommand;
      if (sources && plan && isRecord(applyCommand)) {
        // Stickers and text cards the AI named by key carry the library's own data from here on.
        const operations = (await resolveLibraryOperations(plan.operations, props.currentProject(), sources)) as EditPlan['operations'];
        plan = { ...plan, operations };
        applyCommand = { ...applyCommand, operations };
      }
      const replyText = typeof reply.reply === 'string' ? reply.reply : String(reply.reply ?? '');
      props.onChatHistoryChange([...historyOf(props.currentProject()), makeChatMessage('assistant', replyText, plan?.id, plan?.operations.length)]);
      if (plan && isRecord(applyCommand)) {
        // The apply command keeps one id for the plan's life: a retry is recognised by the bus.
        const command = { ...applyCommand, id: typeof applyCommand.id === 'string' ? applyCommand.id : newCommandId('ai_apply') };
        setCurrent({ plan, command, validation: validateEditPlan(props.currentProject(), plan) });
        setExcluded([]);
        setNotice(`${choice.label} 提出 ${plan.operations.length} 項剪輯；尚未改動時間軸。`);
      } else {
        setCurrent(null);
        setNotice(reply.intent === 'clarify' ? `${choice.label} 需要你補充一點資訊。` : `${choice.label} 已回答，沒有改動時間軸。`);
      }
    } catch (error) {
      const message = errorText(error, 'AI 剪接對話失敗。');
      props.onChatHistoryChange([...historyOf(props.currentProject()), makeChatMessage('assistant', `目前無法完成：${message}`)]);
      setNotice(message);
      void readProviders();
    } finally {
      setGenerating(false);
    }
  };

  const apply = async () => {
    if (!current || !validation?.valid || kept.length === 0) return;
    setApplying(true);
    try {
      await services.runAgentCommand({ ...current.command, operations: kept }, APPLY_TIMEOUT_MS);
      props.onChatHistoryChange([...historyOf(props.currentProject()), makeChatMessage('assistant', `已套用 ${kept.length} 項剪輯，請播放檢查剪點。`)]);
      setCurrent(null);
      setExcluded([]);
      setNotice(`已套用剪輯，請播放檢查；如不滿意可直接告訴 ${choice.label} 或使用復原。`);
    } catch (error) {
      setNotice(errorText(error, 'AI plan 套用失敗。'));
    } finally {
      setApplying(false);
    }
  };

  const choose = (id: CommandLineProvider) => {
    props.onAIConnectionChange?.(providerConnection(id));
    setNotice(`改用 ${PROVIDER_LABELS[id]}。`);
  };
  const toggle = (index: number) => setExcluded((list) => (list.includes(index) ? list.filter((entry) => entry !== index) : [...list, index].sort((a, b) => a - b)));
  const composerKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void send();
    }
  };
  const selectedCount = props.selectedClipIds.length > 0 ? props.selectedClipIds.length : props.selectedClipId ? 1 : 0;
  const keptIndexes = current ? current.plan.operations.map((_, index) => index).filter((index) => !excluded.includes(index)) : [];

  return (
    <section className="ai-workbench" aria-label="AI 剪接對話">
      <header className="ai-workbench-head">
        <p className="ai-workbench-eyebrow">{choice.label.toUpperCase()}</p>
        <h3>{project.name.trim() || '未命名專案'}</h3>
        <p className="ai-muted">{selectedCount > 0 ? `已選取 ${selectedCount} 個片段` : '未選取片段，各功能依時間軸或來源素材處理'}</p>
        <label className="ai-provider-choice">
          對話 AI
          <select value={choice.id} disabled={generating || !props.onAIConnectionChange} onChange={(event) => choose(event.target.value as CommandLineProvider)}>
            {COMMAND_LINE_PROVIDERS.map((id) => {
              const usable = providers === null || resolveAiProvider(id, providers).usable;
              return (
                <option key={id} value={id}>
                  {PROVIDER_LABELS[id]}
                  {id === 'hermes' ? ' · 免費額度可用' : ''}
                  {usable ? '' : ' · 還沒裝'}
                </option>
              );
            })}
          </select>
          <small>不影響本機聽打模型</small>
        </label>
      </header>
      {providers !== null && !choice.usable && (
        <AiProviderGuide
          choice={choice}
          checking={checking}
          onChoose={props.onAIConnectionChange ? choose : undefined}
          onRecheck={() => void readProviders()}
          onOpenDocs={() => void services.openProviderDocs().catch(() => undefined)}
        />
      )}
      <QuickActions
        project={project}
        currentProject={props.currentProject}
        selectedClipIds={props.selectedClipIds}
        busy={generating || applying}
        aiUsable={choice.usable}
        onAskAI={(text, label, withResources) => void send({ prompt: text, label, withResources })}
        onMakeVertical={props.onMakeVertical}
        onRenderJob={props.onRenderJob}
        onMessage={setNotice}
        services={services}
        newCommandId={newCommandId}
        providerId={choice.id}
        aiLabel={choice.label}
        onAutoSubtitle={props.onAutoSubtitle}
        onReplaceSubtitles={props.onReplaceSubtitles}
        onUpdateClips={props.onUpdateClips}
        onTextToSpeech={props.onTextToSpeech}
        toolPanels={props.toolPanels}
        result={props.subtitleResult}
      />
      {history.length > 0 && (
        <section className="ai-history" aria-label="對話紀錄">
          <h4>對話紀錄</h4>
          {history.map((message) => (
            <article key={message.id} className={`ai-message ai-message-${message.role}`}>
              <strong>{message.role === 'user' ? '你' : 'AI'}</strong>
              <p>{message.content}</p>
              {typeof message.operationCount === 'number' && <small>提出 {message.operationCount} 項剪輯</small>}
            </article>
          ))}
          <div ref={historyEnd} />
        </section>
      )}
      <p className="ai-notice" role="status">
        {notice}
      </p>
      {current && validation && (
        <section className="ai-plan" aria-label="預覽摘要">
          <h4>
            預覽摘要 <span className={`ai-plan-badge ${validation.valid ? 'ok' : 'bad'}`}>{validation.valid ? '可套用' : '不可套用'}</span>
          </h4>
          <p className="ai-muted">{validation.summary}</p>
          <p className="ai-muted">
            已保留 {kept.length} / {current.plan.operations.length} 個 operation；套用時會送出 apply_operations API。
          </p>
          <ol className="ai-plan-ops">
            {current.plan.operations.map((operation, index) => {
              const off = excluded.includes(index);
              const result = off ? undefined : validation.operationResults[keptIndexes.indexOf(index)];
              const range = operationReviewRange(project, operation);
              const op = isRecord(operation) ? String(operation.op) : 'operation';
              return (
                <li key={index} className={off ? 'excluded' : result && !result.valid ? 'invalid' : ''} data-op={op}>
                  <label>
                    <input type="checkbox" checked={!off} onChange={() => toggle(index)} /> {index + 1}. {op}
                  </label>
                  <p className="ai-op-status">{off ? '已排除此操作，不會套用。' : (result?.message ?? '等待驗證。')}</p>
                  <p>{describeReviewOperation(operation)}</p>
                  {range && (
                    <div className="ai-op-review">
                      <span>
                        {range.inFrame} - {range.outFrame}
                      </span>
                      <button type="button" disabled={!props.onReviewOperation} onClick={() => props.onReviewOperation?.(operation, 'jump')}>
                        跳到
                      </button>
                      <button type="button" disabled={!props.onReviewOperation} onClick={() => props.onReviewOperation?.(operation, 'play')}>
                        播放
                      </button>
                      {range.transcriptCues.map((cue) => (
                        <p key={cue.clipId} className={cue.active ? 'ai-cue active' : 'ai-cue'}>
                          {cue.startFrame}-{cue.endFrame} {cue.text}
                        </p>
                      ))}
                      {range.waveformClips.map((clip) => (
                        <div key={clip.clipId} className="ai-wave">
                          <small>
                            {clip.trackId} {clip.label} {clip.startFrame}-{clip.endFrame}
                          </small>
                          <div className="ai-wave-strip">
                            <div className="ai-wave-window" style={{ left: `${clip.reviewLeftPercent}%`, width: `${clip.reviewWidthPercent}%` }} />
                          </div>
                        </div>
                      ))}
                    </div>
                  )}
                </li>
              );
            })}
          </ol>
          <details>
            <summary>技術資料</summary>
            <pre>{JSON.stringify(kept, null, 2)}</pre>
          </details>
          <div className="ai-plan-actions">
            <button type="button" disabled={!validation.valid || kept.length === 0 || applying || generating} onClick={() => void apply()}>
              {applying ? '套用中' : '套用保留項目'}
            </button>
            <button
              type="button"
              disabled={applying}
              onClick={() => {
                setCurrent(null);
                setExcluded([]);
              }}
            >
              取消
            </button>
          </div>
        </section>
      )}
      <label className="ai-composer">
        <span>
          自由對話 <small>也可以直接告訴 {choice.label} 你想怎麼剪</small>
        </span>
        <textarea value={prompt} placeholder="例如：刪掉超過一秒的停頓，但保留完整句子。" onChange={(event) => setPrompt(event.target.value)} onKeyDown={composerKey} />
      </label>
      <button type="button" className="ai-send" disabled={prompt.trim() === '' || generating || applying || !choice.usable} onClick={() => void send()}>
        {generating ? '思考中' : '送出'}
      </button>
    </section>
  );
}
