// The audio studio: levels speech, ducks music under speech and applies the processed sound tools to
// the clip in focus, with an audition of each tool's result before it is applied as one undo step.
// The source media never changes: every tool stores a sound plug-in on the clip.
import { useEffect, useMemo, useRef, useState } from 'react';
import { analyzeClipAudio, processClipAudio } from '../../../../../project/ui/audio/audioJobs.ts';
import { ModelDownloadNote, useResources } from '../../../../../project/ui/audio/modelResources.tsx';
import { audioAnalysisKey, audioSourceClips, chooseDuckReferenceTrack, duckCurvePolyline, type SoundClipEntry } from '../../../../../project/ui/audio/audioLeveling.ts';
import {
  AUDIO_FX_CATALOGUE,
  AUDIO_FX_GROUPS,
  DENOISE_PRESETS,
  DENOISE_RESOURCE_IDS,
  STEMS_PRESETS,
  STEMS_RESOURCE_IDS,
  clipAudioPlugins,
  fxFilterChain,
  fxKindOf,
  fxSummary,
  makeAudioPlugin,
  normalizeFx,
  removeClipAudioPlugin,
  setClipAudioPlugin,
  stemsSummary,
  type AudioPluginId,
  type AudioPluginInstance,
  type FxSettings,
} from '../../../../../project/ui/audio/audioPlugins.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { clipTimelineFrames } from '../../../../../project/ui/model/clipTiming.ts';
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import {
  AUDIO_STUDIO_TOOLS,
  DEFAULT_LEVEL_SETTINGS,
  FIELD_ATTACK,
  FIELD_DEPTH,
  FIELD_RELEASE,
  FIELD_TARGET,
  FIELD_THRESHOLD,
  TONE_PRESETS,
  analysisDoneText,
  analysisTargets,
  committedFieldValue,
  duckSketchPoints,
  previewPlugins,
  resultIsValid,
  speechTrackCandidates,
  type AudioStudioScope,
  type AudioStudioTool,
  type FieldRange,
  type LevelSettings,
  type StudioAnalysisResult,
} from '../../model/audioStudioModel.ts';
import { AppliedPluginsList } from './AppliedPluginsList.tsx';
import { AuditionPlayer } from './AuditionPlayer.tsx';
import { MixLoudnessCheck } from './MixLoudnessCheck.tsx';

export interface AudioStudioProps {
  readonly clipId: string | undefined;
  readonly selectedClipIds: readonly string[];
  readonly project: ProjectDocument;
  readonly getProject: () => ProjectDocument;
  /** Replaces clips by id as one undo step; hears false when refused. */
  readonly onUpdateClips: (clips: readonly Clip[], done: (applied: boolean) => void) => void;
  readonly initialTool?: AudioStudioTool;
}

const PLUGIN_OF: Readonly<Record<AudioStudioTool, AudioPluginId>> = Object.fromEntries(AUDIO_STUDIO_TOOLS.map((entry) => [entry.tool, entry.pluginId])) as Record<
  AudioStudioTool,
  AudioPluginId
>;

function NumberField({ range, value, onChange }: { readonly range: FieldRange; readonly value: number; readonly onChange: (value: number) => void }) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  const commit = () => {
    const next = committedFieldValue(text, value, range);
    setText(String(next));
    if (next !== value) onChange(next);
  };
  return (
    <label className="audio-studio-field">
      <span>{range.label}</span>
      <input
        type="number"
        min={range.min}
        max={range.max}
        step={range.step}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          const typed = Number(event.target.value);
          if (event.target.value.trim() !== '' && Number.isFinite(typed) && typed >= range.min && typed <= range.max) onChange(typed);
        }}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commit();
        }}
      />
    </label>
  );
}

function defaultPlugin(tool: AudioStudioTool): AudioPluginInstance {
  if (tool === 'stems') return makeAudioPlugin('korvel.audio.stems', { stems: { vocalsDb: STEMS_PRESETS[0]!.vocalsDb, musicDb: STEMS_PRESETS[0]!.musicDb } });
  if (tool === 'denoise') return makeAudioPlugin('korvel.audio.denoise', { denoise: { amount: DENOISE_PRESETS[1]!.amount } });
  if (tool === 'tone') return makeAudioPlugin('korvel.audio.tone', { tone: { low: 0, mid: 0, high: 0, compress: 0 } });
  return makeAudioPlugin(PLUGIN_OF[tool]);
}

const PROCESSED_TEXTS: Partial<
  Record<AudioStudioTool, { readonly preparing: string; readonly apply: string; readonly applied: string; readonly remove?: string; readonly removed?: string }>
> = {
  voice: { preparing: '正在準備共用試聽檔…', apply: '套用人聲清楚', applied: '已套用人聲清楚，可一次復原。' },
  tone: { preparing: '正在準備試聽…', apply: '套用等化／壓縮', applied: '已套用等化／壓縮，可一次復原。', remove: '拿掉等化／壓縮', removed: '已拿掉等化／壓縮。' },
  fx: { preparing: '正在準備試聽…', apply: '套用聲音效果', applied: '已套用聲音效果，可一次復原。', remove: '拿掉聲音效果', removed: '已拿掉聲音效果。' },
  stems: {
    preparing: '正在分離人聲…第一次處理這支素材要等一下（大約是素材長度的幾十分之一），之後調音量很快。',
    apply: '套用人聲分離',
    applied: '已套用人聲分離，可一次復原。',
    remove: '拿掉人聲分離',
    removed: '已拿掉人聲分離。',
  },
  denoise: { preparing: '正在準備試聽…', apply: '套用說話降噪', applied: '已套用說話降噪，可一次復原。', remove: '拿掉說話降噪', removed: '已拿掉說話降噪。' },
};

/** Whether a candidate plug-in changes the sound at all (no audition is offered otherwise). */
function pluginActive(plugin: AudioPluginInstance): boolean {
  if (plugin.tone) return plugin.tone.low !== 0 || plugin.tone.mid !== 0 || plugin.tone.high !== 0 || plugin.tone.compress > 0;
  if (plugin.id === 'korvel.audio.fx') return plugin.fx !== undefined && fxFilterChain(plugin.fx).length > 0;
  if (plugin.stems) return plugin.stems.vocalsDb !== 0 || plugin.stems.musicDb !== 0;
  if (plugin.denoise) return plugin.denoise.amount > 0;
  if (plugin.voice) return plugin.voice.amount > 0 && plugin.voice.mix > 0;
  return false;
}

export function AudioStudioPanel({ clipId, selectedClipIds, project, getProject, onUpdateClips, initialTool }: AudioStudioProps) {
  const entries = useMemo(() => audioSourceClips(project), [project]);
  const current = entries.find((entry) => entry.clip.id === clipId);
  const [tool, setTool] = useState<AudioStudioTool>(initialTool ?? 'level');
  const [status, setStatus] = useState('');
  const runToken = useRef(0);
  useEffect(() => {
    runToken.current += 1;
    setStatus('');
  }, [clipId, project.id]);

  if (!current) {
    return (
      <section className="audio-studio" aria-label="聲音工作室">
        <h2 className="audio-studio-title">聲音工作室</h2>
        <p className="audio-studio-empty">請選取音訊，或尚未分離聲音的影片片段。</p>
      </section>
    );
  }
  const locked = current.track.locked === true;
  return (
    <section className="audio-studio" aria-label="聲音工作室">
      <h2 className="audio-studio-title">聲音工作室</h2>
      <p className="audio-studio-intro">原始素材保留。分析後先試聽，再套用到時間軸。</p>
      <p className="audio-studio-clip">{current.clip.label}</p>
      {locked ? <p className="audio-studio-locked">軌道已鎖定，解除鎖定後才能調整。</p> : null}
      <div className="audio-studio-tools" role="toolbar" aria-label="聲音工具">
        {AUDIO_STUDIO_TOOLS.map((entry) => (
          <button key={entry.tool} type="button" disabled={locked} aria-pressed={tool === entry.tool} onClick={() => setTool(entry.tool)}>
            {entry.label}
          </button>
        ))}
      </div>
      {tool === 'level' || tool === 'duck' ? (
        <LevelTool
          key={`${current.clip.id}:${tool}`}
          tool={tool}
          current={current}
          locked={locked}
          project={project}
          getProject={getProject}
          selectedClipIds={selectedClipIds}
          onUpdateClips={onUpdateClips}
          runToken={runToken}
          status={status}
          setStatus={setStatus}
        />
      ) : (
        <ProcessedTool
          key={`${current.clip.id}:${tool}`}
          tool={tool}
          current={current}
          locked={locked}
          project={project}
          getProject={getProject}
          onUpdateClips={onUpdateClips}
          status={status}
          setStatus={setStatus}
        />
      )}
      {status ? (
        <p className="audio-studio-status" role="status">
          {status}
        </p>
      ) : null}
      <AppliedPluginsList
        clip={current.clip}
        fps={project.fps}
        locked={locked}
        onStore={(change) => {
          const latest = getProject();
          const clip = latest.clips.find((entry) => entry.id === current.clip.id);
          if (!clip || latest.tracks.find((track) => track.id === clip.trackId)?.locked === true) return;
          onUpdateClips([change(clip)], (applied) => {
            if (!applied) setStatus('未能套用，原設定保留。');
          });
        }}
      />
      <MixLoudnessCheck project={project} />
    </section>
  );
}

interface ToolProps {
  readonly current: SoundClipEntry;
  readonly locked: boolean;
  readonly project: ProjectDocument;
  readonly getProject: () => ProjectDocument;
  readonly onUpdateClips: AudioStudioProps['onUpdateClips'];
  readonly status: string;
  readonly setStatus: (text: string) => void;
}

function LevelTool({
  tool,
  current,
  locked,
  project,
  getProject,
  selectedClipIds,
  onUpdateClips,
  runToken,
  setStatus,
}: ToolProps & { readonly tool: 'level' | 'duck'; readonly selectedClipIds: readonly string[]; readonly runToken: { current: number } }) {
  const trackSounds = audioSourceClips(project).filter(({ clip }) => clip.trackId === current.clip.trackId).length;
  const [scope, setScope] = useState<AudioStudioScope>(tool === 'duck' && trackSounds > 1 ? 'track' : 'clip');
  const [settings, setSettings] = useState<LevelSettings>(DEFAULT_LEVEL_SETTINGS);
  const [chosenTrack, setChosenTrack] = useState('');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<StudioAnalysisResult>();
  const candidates = speechTrackCandidates(project, current);
  const speechTrack = candidates.includes(chosenTrack) ? chosenTrack : chooseDuckReferenceTrack(project, current.clip, candidates);
  const set = (key: keyof LevelSettings) => (value: number) => setSettings((before) => ({ ...before, [key]: value }));

  const analyse = async () => {
    const document = getProject();
    const targets = analysisTargets(document, current, scope, selectedClipIds);
    if (targets.length === 0) return setStatus('沒有可調整的聲音片段。');
    let toAnalyse: readonly SoundClipEntry[] = targets;
    if (tool === 'duck') {
      if (targets.some(({ clip }) => clip.trackId === speechTrack)) return setStatus('人聲與配樂必須是不同軌道。');
      const track = document.tracks.find((candidate) => candidate.id === speechTrack);
      toAnalyse =
        track && track.muted !== true
          ? audioSourceClips(document).filter(
              ({ clip }) =>
                clip.trackId === speechTrack &&
                targets.some(
                  ({ clip: target }) =>
                    clip.timelineStartFrame < target.timelineStartFrame + (target.sourceOutFrame - target.sourceInFrame) &&
                    target.timelineStartFrame < clip.timelineStartFrame + (clip.sourceOutFrame - clip.sourceInFrame),
                ),
            )
          : [];
      if (toAnalyse.length === 0) return setStatus('選擇與配樂時間重疊的人聲軌。');
    }
    const dependencyIds = [...new Set([...targets, ...toAnalyse].map(({ clip }) => clip.id))];
    const key = audioAnalysisKey(
      document,
      dependencyIds.map((id) => document.clips.find((clip) => clip.id === id)!),
    );
    runToken.current += 1;
    const token = runToken.current;
    setBusy(true);
    setResult(undefined);
    try {
      const analysed: { clipId: string; analysis: Awaited<ReturnType<typeof analyzeClipAudio>> }[] = [];
      for (const [index, entry] of toAnalyse.entries()) {
        setStatus(`分析 ${index + 1}／${toAnalyse.length}：${entry.clip.label}`);
        const analysis = await analyzeClipAudio(document, entry.clip, entry.asset);
        if (token !== runToken.current) return;
        analysed.push({ clipId: entry.clip.id, analysis });
      }
      const latest = getProject();
      const next: StudioAnalysisResult = { key, tool, targetIds: targets.map(({ clip }) => clip.id), dependencyIds, analysed, speechTrackId: speechTrack };
      if (!resultIsValid(latest, next)) return setStatus('分析期間素材或專案已改變，請重新分析。');
      setResult(next);
      setStatus(analysisDoneText(next));
    } catch (error) {
      if (token === runToken.current) setStatus(error instanceof Error ? error.message : String(error));
    } finally {
      if (token === runToken.current) setBusy(false);
    }
  };

  const valid = result ? resultIsValid(project, result) : false;
  const preview = result && valid ? previewPlugins(project, result, settings) : [];
  const apply = () => {
    const latest = getProject();
    if (!result || !resultIsValid(latest, result)) return setStatus('專案已改變，請重新分析。');
    const clips = preview.map((entry) =>
      setClipAudioPlugin(
        latest.clips.find((clip) => clip.id === entry.clipId)!,
        entry.plugin,
      ),
    );
    onUpdateClips(clips, (applied) => {
      if (!applied) return setStatus('未能套用，原設定保留。');
      setResult(undefined);
      setStatus(`已套用 ${clips.length} 段，可用復原一次還原。`);
    });
  };

  return (
    <div className="audio-studio-tool">
      <label className="audio-studio-field">
        <span>處理範圍</span>
        <select value={scope} disabled={locked || busy} onChange={(event) => setScope(event.target.value as AudioStudioScope)}>
          <option value="clip">目前片段</option>
          <option value="selected">選取的聲音片段</option>
          <option value="track">目前軌道所有聲音片段</option>
        </select>
      </label>
      {tool === 'level' ? (
        <>
          <p className="audio-studio-note">
            依原始素材的有聲平均音量調整，保留片段音量與既有關鍵影格。會限制增益，避免原始取樣峰值超過 −1 dBFS；多軌混音後仍需檢查峰值。
          </p>
          <NumberField range={FIELD_TARGET} value={settings.targetDb} onChange={set('targetDb')} />
        </>
      ) : (
        <>
          <label className="audio-studio-field">
            <span>人聲來源軌</span>
            <select value={speechTrack} disabled={locked || busy} onChange={(event) => setChosenTrack(event.target.value)}>
              {candidates.map((id) => (
                <option key={id} value={id}>
                  {project.tracks.find((track) => track.id === id)?.name ?? id}
                </option>
              ))}
            </select>
          </label>
          <p className="audio-studio-note">目前選取的是配樂。指定乾淨的人聲軌；依有聲區間避讓，背景雜音也可能觸發。</p>
          <NumberField range={FIELD_DEPTH} value={settings.depthDb} onChange={set('depthDb')} />
          <NumberField range={FIELD_ATTACK} value={settings.attackSeconds} onChange={set('attackSeconds')} />
          <NumberField range={FIELD_RELEASE} value={settings.releaseSeconds} onChange={set('releaseSeconds')} />
          <NumberField range={FIELD_THRESHOLD} value={settings.thresholdDb} onChange={set('thresholdDb')} />
        </>
      )}
      <div className="audio-studio-actions">
        <button type="button" disabled={locked || busy} onClick={() => void analyse()}>
          分析聲音
        </button>
        {busy ? (
          <button
            type="button"
            onClick={() => {
              runToken.current += 1;
              setBusy(false);
              setStatus('已取消這次結果；目前素材解碼結束後釋放資源。');
            }}
          >
            取消這次結果
          </button>
        ) : null}
      </div>
      {result && !valid ? <p className="audio-studio-warning">素材或設定已改變，請重新分析。</p> : null}
      {preview.length > 0 ? (
        <div className="audio-studio-preview">
          <p>{preview.length} 段調整預覽</p>
          <ul>
            {preview.map((entry) => (
              <li key={entry.clipId}>
                {entry.label}：{entry.text}
              </li>
            ))}
          </ul>
          {preview
            .filter((entry) => entry.clipId === current.clip.id)
            .map((entry) => (
              <AuditionPlayer key={entry.clipId} project={project} clip={current.clip} asset={current.asset} candidate={entry.plugin} />
            ))}
          {tool === 'duck' ? <DuckSketch entry={preview.find((entry) => entry.clipId === current.clip.id)} clip={current.clip} depthDb={settings.depthDb} /> : null}
          <button type="button" disabled={locked} onClick={apply}>
            套用調整
          </button>
        </div>
      ) : null}
    </div>
  );
}

/** A 300×90 sketch of the ducking curve a result would give the clip in focus. */
function DuckSketch({ entry, clip, depthDb }: { readonly entry: { readonly plugin: AudioPluginInstance } | undefined; readonly clip: Clip; readonly depthDb: number }) {
  if (!entry) return null;
  return (
    <svg className="audio-studio-sketch" viewBox="0 0 300 90" width={300} height={90} role="img" aria-label="避讓曲線預覽">
      <polyline points={duckSketchPoints(duckCurvePolyline(entry.plugin, clip), clipTimelineFrames(clip), depthDb)} />
    </svg>
  );
}

function ProcessedTool({
  tool,
  current,
  locked,
  project,
  getProject,
  onUpdateClips,
  setStatus,
}: ToolProps & { readonly tool: Exclude<AudioStudioTool, 'level' | 'duck'> }) {
  const texts = PROCESSED_TEXTS[tool]!;
  const pluginId = PLUGIN_OF[tool];
  const stored = clipAudioPlugins(current.clip).find((plugin) => plugin.id === pluginId);
  const [candidate, setCandidate] = useState<AudioPluginInstance>(stored ?? defaultPlugin(tool));
  const [audition, setAudition] = useState<{ key: string; path: string }>();
  const [preparing, setPreparing] = useState(false);
  const abort = useRef<AbortController | undefined>(undefined);
  useEffect(() => () => abort.current?.abort(), []);
  const resourceIds = tool === 'stems' ? STEMS_RESOURCE_IDS : tool === 'denoise' ? DENOISE_RESOURCE_IDS : undefined;
  const resources = useResources(resourceIds);
  const modelsReady = resources.ready;
  const auditionKey = JSON.stringify([current.clip.id, current.asset.id, current.asset.path, current.asset.sourcePath ?? null, current.clip.audio ?? null, candidate]);
  const active = pluginActive(candidate);

  const prepare = async () => {
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    setAudition(undefined);
    setPreparing(true);
    setStatus(texts.preparing);
    try {
      const clip = setClipAudioPlugin(current.clip, candidate);
      const result = await processClipAudio(project, clip, current.asset, controller.signal);
      if (controller.signal.aborted) return;
      if (!result || typeof result.path !== 'string') return setStatus('這個片段沒有需要處理的聲音設定。');
      setAudition({ key: auditionKey, path: result.path });
      setStatus('試聽已準備好，尚未套用。');
    } catch (error) {
      if (!controller.signal.aborted) setStatus(error instanceof Error ? error.message : String(error));
    } finally {
      if (abort.current === controller) setPreparing(false);
    }
  };

  const commit = (next: (clip: Clip) => Clip, done: string) => {
    const latest = getProject();
    const clip = latest.clips.find((entry) => entry.id === current.clip.id);
    const track = latest.tracks.find((entry) => entry.id === clip?.trackId);
    if (!clip || locked || track?.locked === true) return;
    onUpdateClips([next(clip)], (applied) => {
      if (!applied) return setStatus('未能套用，原設定保留。');
      setAudition(undefined);
      setStatus(done);
    });
  };

  const shownAudition = audition && audition.key === auditionKey ? audition : undefined;
  return (
    <div className="audio-studio-tool">
      {tool === 'voice' ? <VoiceControls plugin={candidate} onChange={setCandidate} clip={current.clip} /> : null}
      {tool === 'tone' ? <ToneControls plugin={candidate} onChange={setCandidate} /> : null}
      {tool === 'fx' ? <FxControls plugin={candidate} onChange={setCandidate} /> : null}
      {tool === 'stems' ? <StemsControls plugin={candidate} onChange={setCandidate} /> : null}
      {tool === 'denoise' ? <DenoiseControls plugin={candidate} onChange={setCandidate} /> : null}
      {resourceIds ? (
        <ModelDownloadNote resources={resources} prefix={tool === 'stems' ? '要先下載人聲分離的模型（' : '要先下載降噪的模型（'} className="audio-studio-note" />
      ) : null}
      {tool === 'stems' && !active ? <p className="audio-studio-note">人聲和其他都是 0 dB＝原本的聲音，不需要處理。</p> : null}
      {stored && tool === 'fx' && stored.fx ? <p className="audio-studio-note">目前套用：{fxSummary(stored.fx)}</p> : null}
      {stored && tool === 'stems' && stored.stems ? <p className="audio-studio-note">目前套用：{stemsSummary(stored.stems)}</p> : null}
      <div className="audio-studio-actions">
        {active && modelsReady ? (
          <button type="button" disabled={locked || preparing} onClick={() => void prepare()}>
            準備試聽
          </button>
        ) : null}
        {preparing ? (
          <button
            type="button"
            onClick={() => {
              abort.current?.abort();
              setPreparing(false);
              setStatus('已取消處理。');
            }}
          >
            取消處理
          </button>
        ) : null}
        {stored && texts.remove && (!active || tool !== 'fx') ? (
          <button type="button" disabled={locked} onClick={() => commit((clip) => removeClipAudioPlugin(clip, pluginId), texts.removed ?? '')}>
            {texts.remove}
          </button>
        ) : null}
      </div>
      {shownAudition ? (
        <div className="audio-studio-preview">
          <AuditionPlayer project={project} clip={current.clip} asset={current.asset} candidate={candidate} processedPath={shownAudition.path} />
          <button type="button" disabled={locked} onClick={() => commit((clip) => setClipAudioPlugin(clip, candidate), texts.applied)}>
            {texts.apply}
          </button>
        </div>
      ) : null}
    </div>
  );
}

interface ControlProps {
  readonly plugin: AudioPluginInstance;
  readonly onChange: (plugin: AudioPluginInstance) => void;
}

function Slider({
  label,
  min,
  max,
  step,
  value,
  text,
  onChange,
}: {
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly value: number;
  readonly text: string;
  readonly onChange: (value: number) => void;
}) {
  return (
    <label className="audio-studio-slider">
      <span>{label}</span>
      <input type="range" min={min} max={max} step={step} value={value} onChange={(event) => onChange(Number(event.target.value))} />
      <output>{text}</output>
    </label>
  );
}

function VoiceControls({ plugin, onChange, clip }: ControlProps & { readonly clip: Clip }) {
  const voice = plugin.voice ?? { profile: 'indoor' as const, amount: 40, mix: 1 };
  const effects = clip.audio && typeof clip.audio === 'object' ? (clip.audio as { effects?: unknown }).effects : undefined;
  const legacy = Array.isArray(effects) && effects.some((effect) => effect && typeof effect === 'object' && effect.type === 'noise_reduction' && effect.enabled === true);
  const set = (next: Partial<typeof voice>) => onChange({ ...plugin, voice: { ...voice, ...next } });
  return (
    <>
      <p className="audio-studio-note">降低穩定底噪與低頻轟聲，保留原始素材。強風、回音與其他人的說話聲可能仍會留下。</p>
      {legacy ? <p className="audio-studio-note">套用時會取代舊版降噪，避免重複處理；復原可還原原設定。</p> : null}
      <div className="audio-studio-choices">
        <button type="button" aria-pressed={voice.profile === 'indoor'} onClick={() => set({ profile: 'indoor' })}>
          室內對話
        </button>
        <button type="button" aria-pressed={voice.profile === 'outdoor'} onClick={() => set({ profile: 'outdoor' })}>
          戶外 Vlog
        </button>
      </div>
      <Slider label="清理程度" min={0} max={100} step={1} value={voice.amount} text={String(voice.amount)} onChange={(amount) => set({ amount })} />
      <Slider
        label="處理聲比例（%）"
        min={0}
        max={100}
        step={1}
        value={Math.round(voice.mix * 100)}
        text={`${Math.round(voice.mix * 100)}%`}
        onChange={(mix) => set({ mix: mix / 100 })}
      />
    </>
  );
}

function ToneControls({ plugin, onChange }: ControlProps) {
  const tone = plugin.tone ?? { low: 0, mid: 0, high: 0, compress: 0 };
  const set = (next: Partial<typeof tone>) => onChange({ ...plugin, tone: { ...tone, ...next } });
  const signed = (db: number) => `${db > 0 ? '+' : ''}${db} dB`;
  return (
    <>
      <p className="audio-studio-note">調整聲音的低、中、高頻，加上壓縮讓說話大小聲比較平均。原始素材不會被改。</p>
      <div className="audio-studio-choices">
        {TONE_PRESETS.map((preset) => (
          <button
            key={preset.id}
            type="button"
            aria-pressed={preset.tone.low === tone.low && preset.tone.mid === tone.mid && preset.tone.high === tone.high && preset.tone.compress === tone.compress}
            onClick={() => set(preset.tone)}
          >
            {preset.label}
          </button>
        ))}
      </div>
      <Slider label="低音" min={-12} max={12} step={0.5} value={tone.low} text={signed(tone.low)} onChange={(low) => set({ low })} />
      <Slider label="中音" min={-12} max={12} step={0.5} value={tone.mid} text={signed(tone.mid)} onChange={(mid) => set({ mid })} />
      <Slider label="高音" min={-12} max={12} step={0.5} value={tone.high} text={signed(tone.high)} onChange={(high) => set({ high })} />
      <Slider
        label="壓縮"
        min={0}
        max={100}
        step={5}
        value={tone.compress}
        text={tone.compress === 0 ? '關' : `${tone.compress}%`}
        onChange={(compress) => set({ compress })}
      />
    </>
  );
}

function FxControls({ plugin, onChange }: ControlProps) {
  const fx: FxSettings | undefined = plugin.fx;
  const kind = fx ? fxKindOf(fx.kind) : undefined;
  const choose = (next: string) => {
    if (fx?.kind === next) {
      const { fx: _fx, ...rest } = plugin;
      return onChange(rest as AudioPluginInstance);
    }
    const normalized = normalizeFx({ kind: next });
    if (normalized) onChange({ ...plugin, fx: normalized });
  };
  return (
    <>
      <p className="audio-studio-note">一個片段選一種聲音效果：變聲、空間感、音色、清理。原始素材不會被改，隨時可以拿掉。</p>
      {AUDIO_FX_GROUPS.map((group) => (
        <div key={group.id} className="audio-studio-group">
          <span>{group.label}</span>
          <div className="audio-studio-choices">
            {AUDIO_FX_CATALOGUE.filter((entry) => entry.group === group.id).map((entry) => (
              <button key={entry.kind} type="button" aria-pressed={fx?.kind === entry.kind} onClick={() => choose(entry.kind)}>
                {entry.label}
              </button>
            ))}
          </div>
        </div>
      ))}
      {fx && kind
        ? kind.params.map((param) => (
            <Slider
              key={param.key}
              label={param.label}
              min={param.min}
              max={param.max}
              step={param.step}
              value={fx.params[param.key] ?? param.default}
              text={`${fx.params[param.key] ?? param.default}${param.unit ? ` ${param.unit}` : ''}`}
              onChange={(value) => onChange({ ...plugin, fx: normalizeFx({ kind: fx.kind, params: { ...fx.params, [param.key]: value } })! })}
            />
          ))
        : null}
    </>
  );
}

function StemsControls({ plugin, onChange }: ControlProps) {
  const stems = plugin.stems ?? { vocalsDb: 0, musicDb: 0 };
  const set = (next: Partial<typeof stems>) => onChange({ ...plugin, stems: { ...stems, ...next } });
  const level = (db: number) => (db <= -60 ? '靜音' : `${db > 0 ? '+' : ''}${db} dB`);
  return (
    <>
      <p className="audio-studio-note">把這個片段的聲音拆成「人聲」和「其他（音樂、環境聲）」，各自調音量。原始素材不會被改，隨時可以拿掉。</p>
      <div className="audio-studio-choices">
        {STEMS_PRESETS.map((preset) => (
          <button
            key={preset.id}
            type="button"
            aria-pressed={preset.vocalsDb === stems.vocalsDb && preset.musicDb === stems.musicDb}
            onClick={() => set({ vocalsDb: preset.vocalsDb, musicDb: preset.musicDb })}
          >
            {preset.label}
          </button>
        ))}
      </div>
      <Slider label="人聲音量" min={-60} max={12} step={1} value={stems.vocalsDb} text={level(stems.vocalsDb)} onChange={(vocalsDb) => set({ vocalsDb })} />
      <Slider label="其他音量（音樂、環境聲）" min={-60} max={12} step={1} value={stems.musicDb} text={level(stems.musicDb)} onChange={(musicDb) => set({ musicDb })} />
    </>
  );
}

function DenoiseControls({ plugin, onChange }: ControlProps) {
  const denoise = plugin.denoise ?? { amount: 70 };
  return (
    <>
      <div className="audio-studio-choices">
        {DENOISE_PRESETS.map((preset) => (
          <button
            key={preset.id}
            type="button"
            aria-pressed={preset.amount === denoise.amount}
            onClick={() => onChange({ ...plugin, denoise: { amount: preset.amount } })}
          >
            {preset.label}
          </button>
        ))}
      </div>
      <Slider
        label="降噪程度"
        min={0}
        max={100}
        step={1}
        value={denoise.amount}
        text={`${denoise.amount}%`}
        onChange={(amount) => onChange({ ...plugin, denoise: { amount } })}
      />
    </>
  );
}
