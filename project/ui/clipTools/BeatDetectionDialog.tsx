// Beat detection for one clip: the render service finds the beats of the clip's source, the user
// chooses which of them become markers and moves them, and "加到時間軸" replaces the clip's earlier
// beat markers with the new ones as one undo step.
import { useEffect, useMemo, useRef, useState } from 'react';
import { TopLayerModal } from '../../../pages/ground/modal/TopLayerModal.tsx';
import { shortcutText } from '../../../pages/ground/keys/keyTable.ts';
import { BEAT_MODES, BEAT_OPTIONS_KEY, BEAT_RESOURCE_IDS, beatNoteOf, chooseBeats, placeBeatMarkers, readBeatOptions, type BeatOptions } from '../audio/beatMarkers.ts';
import { ModelDownloadNote, useResources } from '../audio/modelResources.tsx';
import type { Clip } from '../model/clip.ts';
import type { ProjectDocument } from '../model/document.ts';
import { assetFilePath } from '../model/mediaPaths.ts';
import { isRecord } from '../model/records.ts';
import { detectBeats, type BeatReply } from './clipToolService.ts';

export interface BeatDetectionDialogProps {
  readonly project: ProjectDocument;
  readonly clip: Clip;
  /** Commits the whole marker list (one undo step) and says what was done on the status line. */
  readonly onSetMarkers: (markers: readonly unknown[], message: string) => void;
  readonly onClose: () => void;
  readonly detect?: typeof detectBeats;
  readonly storage?: Pick<Storage, 'getItem' | 'setItem'>;
}

const BEAT_RESOURCES = [...BEAT_RESOURCE_IDS];

function storedOptions(storage: BeatDetectionDialogProps['storage']): BeatOptions {
  try {
    return readBeatOptions(storage?.getItem(BEAT_OPTIONS_KEY));
  } catch {
    return readBeatOptions(undefined);
  }
}

export function BeatDetectionDialog({ project, clip, onSetMarkers, onClose, detect = detectBeats, storage = globalThis.localStorage }: BeatDetectionDialogProps) {
  const [options, setOptions] = useState(() => storedOptions(storage));
  const [result, setResult] = useState<BeatReply>();
  const [detecting, setDetecting] = useState(false);
  const [message, setMessage] = useState('');
  const running = useRef<AbortController | undefined>(undefined);
  useEffect(() => () => running.current?.abort(), []);
  const resources = useResources(BEAT_RESOURCES);
  const asset = project.assets.find((entry) => entry.id === clip.assetId);
  const fps = project.fps > 0 ? project.fps : 30;

  const change = (next: Partial<BeatOptions>) => {
    const merged = readBeatOptions(JSON.stringify({ ...options, ...next }));
    setOptions(merged);
    try {
      storage?.setItem(BEAT_OPTIONS_KEY, JSON.stringify(merged));
    } catch {
      // Preferences that cannot be stored still apply to this dialog.
    }
  };

  const start = async () => {
    const path = asset ? assetFilePath(asset, project.projectRootPath) : undefined;
    if (!path) return setMessage('找不到這個素材的檔案。');
    running.current?.abort();
    const controller = new AbortController();
    running.current = controller;
    setResult(undefined);
    setDetecting(true);
    setMessage('正在聽音樂找節拍…（每支素材只需要算一次）');
    try {
      const reply = await detect(path, controller.signal);
      if (controller.signal.aborted) return;
      setResult(reply);
      setMessage(reply.beats.length === 0 ? '這段聲音裡沒有找到明顯的節拍（可能不是音樂，或節奏很自由）。' : '');
    } catch (error) {
      if (!controller.signal.aborted) setMessage(error instanceof Error ? error.message : String(error));
    } finally {
      if (running.current === controller) setDetecting(false);
    }
  };
  const cancel = () => {
    running.current?.abort();
    setDetecting(false);
    setMessage('已取消。');
  };

  const markers = useMemo(() => (Array.isArray(project.markers) ? (project.markers as readonly unknown[]) : []), [project.markers]);
  const placed = useMemo(
    () => (result && result.beats.length > 0 ? placeBeatMarkers(markers, clip, chooseBeats(result.beats, options), options, fps) : undefined),
    [result, markers, clip, options, fps],
  );
  const note = beatNoteOf(clip.id);
  const existing = markers.filter((marker) => isRecord(marker) && marker.note === note).length;
  const bpm = result?.bpm !== undefined ? Math.round(result.bpm) : undefined;
  const downbeats = result?.beats.filter((beat) => beat.downbeat).length ?? 0;

  const add = () => {
    if (!placed || placed.added === 0) return;
    onSetMarkers(placed.markers, `節拍偵測：放了 ${placed.added} 個標記${bpm !== undefined ? `（約 ${bpm} BPM）` : ''}；不滿意按 ${shortcutText('⌘Z')}。`);
    onClose();
  };
  const remove = () => {
    onSetMarkers(
      markers.filter((marker) => !(isRecord(marker) && marker.note === note)),
      `已拿掉這個片段的 ${existing} 個節拍標記；不滿意按 ${shortcutText('⌘Z')}。`,
    );
    onClose();
  };

  return (
    <TopLayerModal label="節拍偵測" onDismiss={onClose}>
      <section className="clip-tool-dialog" role="document" data-testid="beat-detection-dialog">
        <header className="clip-tool-dialog-head">
          <h2>節拍偵測</h2>
          <span className="clip-tool-dialog-clip">{clip.label}</span>
        </header>
        <p className="clip-tool-dialog-note">找出這個片段裡音樂的每一拍，放成時間軸上的標記。剪接時片段會吸附到標記，就能對拍。</p>
        <ModelDownloadNote resources={resources} prefix="要先下載節拍模型（" className="clip-tool-dialog-note" />
        <div className="clip-tool-dialog-row">
          <button type="button" className="is-primary" disabled={detecting || !resources.ready} onClick={() => void start()}>
            {result ? '重新偵測' : '偵測節拍'}
          </button>
          {detecting ? (
            <button type="button" onClick={cancel}>
              取消
            </button>
          ) : null}
        </div>
        {result && result.beats.length > 0 ? (
          <p className="clip-tool-dialog-result">
            {bpm !== undefined ? `速度約 ${bpm} BPM · ` : ''}整支素材 {result.beats.length} 拍、{downbeats} 個小節
            {result.tracker ? <span className="clip-tool-dialog-tracker">（節拍來源：{result.tracker}）</span> : null}
          </p>
        ) : null}
        <label className="clip-tool-dialog-field">
          <span>標記哪些拍</span>
          <select value={options.mode} disabled={detecting} onChange={(event) => change({ mode: event.target.value as BeatOptions['mode'] })}>
            {BEAT_MODES.map((entry) => (
              <option key={entry.mode} value={entry.mode}>
                {entry.label}
              </option>
            ))}
          </select>
        </label>
        <label className="clip-tool-dialog-field">
          <span>位移（毫秒）</span>
          <input
            type="range"
            min={-300}
            max={300}
            step={10}
            value={options.offsetMs}
            disabled={detecting}
            onChange={(event) => change({ offsetMs: Number(event.target.value) })}
          />
          <output>{options.offsetMs > 0 ? `+${options.offsetMs}` : options.offsetMs}</output>
        </label>
        <label className="clip-tool-dialog-field">
          <span>把握度門檻</span>
          <input
            type="range"
            min={50}
            max={99}
            step={1}
            value={options.minConfidence}
            disabled={detecting}
            onChange={(event) => change({ minConfidence: Number(event.target.value) })}
          />
          <output>{options.minConfidence}%</output>
        </label>
        <p className="clip-tool-dialog-hint">位移：標記整體往後（正）或往前（負）挪。把握度門檻越高，留下的拍越少、越確定。</p>
        <p className="clip-tool-dialog-status" role="status">
          {message}
          {placed ? `這個片段會放 ${placed.added} 個標記（其中 ${placed.downbeats} 個是小節第一拍，紅色）。` : ''}
          {placed?.truncated ? '太多了，只放前面的。' : ''}
        </p>
        <footer className="clip-tool-dialog-actions">
          {existing > 0 ? (
            <button type="button" onClick={remove}>
              拿掉節拍標記（{existing}）
            </button>
          ) : null}
          <button type="button" onClick={onClose}>
            關閉
          </button>
          <button type="button" className="is-primary" disabled={!placed || placed.added === 0} onClick={add}>
            加到時間軸
          </button>
        </footer>
      </section>
    </TopLayerModal>
  );
}
