// The voice-over recorder in the editor: it offers the record entry point to the actions (the track
// header's ● button and "錄製旁白到 A1") and draws the microphone dialog for the chosen track.
import { useEffect, useMemo, useReducer, useRef, useState } from 'react';
import type { EditorSession } from '../../../../editing/ui/editor/editorSession.ts';
import { useOfferedUiServices } from '../../../../editing/ui/actions/dispatcher.tsx';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';
import { saveVoiceoverRecording } from '../../../../pages/ground/bridge/commands/projectCommands.ts';
import {
  createVoiceoverRecorder,
  trackLabel,
  type MediaCapture,
  type RecorderConstructor,
  type VoiceoverDevice,
  type VoiceoverRecorder,
  type VoiceoverRecorderServices,
  type VoiceoverSaveReply,
} from './voiceoverRecorder.ts';

function pageCapture(): MediaCapture | undefined {
  const devices = globalThis.navigator?.mediaDevices;
  if (!devices || typeof devices.getUserMedia !== 'function' || typeof devices.enumerateDevices !== 'function') return undefined;
  return { getUserMedia: (constraints) => devices.getUserMedia(constraints), enumerateDevices: () => devices.enumerateDevices() };
}

function pageStorage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** What the editor around the timeline offers the recorder: the media bin's selection and the monitor's mode. */
export type VoiceoverEditorHooks = Pick<VoiceoverRecorderServices, 'selectAsset' | 'showTimeline'>;

/** The recorder over an editor session; `changed` redraws the host. */
export function createSessionVoiceoverRecorder(session: EditorSession, changed: () => void, hooks: () => VoiceoverEditorHooks = () => ({})): VoiceoverRecorder {
  const { context } = session.timeline;
  return createVoiceoverRecorder({
    document: () => session.state.document,
    playheadFrame: () => session.state.playheadFrame,
    commit: (clips, selectedClipId, selectedClipIds, assets) => context.commitTimelineClips(clips, selectedClipId, selectedClipIds, { assets }),
    replaceDocument: (document) => context.replaceDocument(document),
    setPlayhead: (frame) => context.setPlayhead(frame),
    report: (tone, message) => context.report(tone === 'info' ? 'idle' : tone, message),
    play: () => session.transport.requestPlayback('play'),
    pause: () => session.transport.handlePausePlayback(),
    capture: pageCapture,
    recorder: () => (typeof MediaRecorder === 'function' ? (MediaRecorder as unknown as RecorderConstructor) : undefined),
    storage: pageStorage,
    save: (args) => saveVoiceoverRecording(args) as Promise<VoiceoverSaveReply>,
    now: () => Date.now(),
    changed,
    selectAsset: (assetId) => hooks().selectAsset?.(assetId),
    showTimeline: () => hooks().showTimeline?.(),
  });
}

type DialogStatus = { readonly kind: 'loading' | 'ready' | 'starting' } | { readonly kind: 'error'; readonly message: string };

/** The inputs' choice: the current device when listed, else the one with the remembered label, else the first. */
export function chooseInput(inputs: readonly VoiceoverDevice[], current: VoiceoverDevice | null): string {
  if (current && inputs.some((input) => input.deviceId === current.deviceId)) return current.deviceId;
  const byLabel = current?.label ? inputs.find((input) => input.label === current.label) : undefined;
  return (byLabel ?? inputs[0])?.deviceId ?? '';
}

function VoiceoverDialog({ recorder, trackId }: { readonly recorder: VoiceoverRecorder; readonly trackId: string }) {
  const [status, setStatus] = useState<DialogStatus>({ kind: 'loading' });
  const [inputs, setInputs] = useState<readonly VoiceoverDevice[]>([]);
  const [chosen, setChosen] = useState('');
  useEffect(() => {
    let live = true;
    const capture = pageCapture();
    if (!capture) {
      setStatus({ kind: 'error', message: '這個環境不支援麥克風錄音。' });
      return;
    }
    void (async () => {
      try {
        const probe = await capture.getUserMedia({ audio: true });
        for (const track of probe.getTracks()) track.stop();
        const listed = (await capture.enumerateDevices())
          .filter((device) => device.kind === 'audioinput')
          .map((device, index) => ({ deviceId: device.deviceId, label: device.label || `麥克風 ${index + 1}` }));
        if (!live) return;
        if (listed.length === 0) return setStatus({ kind: 'error', message: '找不到可用的聲音輸入。' });
        setInputs(listed);
        setChosen((current) => chooseInput(listed, current ? (listed.find((input) => input.deviceId === current) ?? null) : recorder.rememberedDevice()));
        setStatus({ kind: 'ready' });
      } catch (error) {
        if (live) setStatus({ kind: 'error', message: error instanceof Error && error.message ? error.message : '無法取得麥克風權限。' });
      }
    })();
    return () => {
      live = false;
    };
  }, [recorder]);
  const starting = status.kind === 'starting';
  const close = () => {
    if (!starting) recorder.closeDialog();
  };
  const begin = () => {
    const device = inputs.find((input) => input.deviceId === chosen);
    if (!device) return;
    setStatus({ kind: 'starting' });
    recorder.start(device).catch((error: unknown) => setStatus({ kind: 'error', message: error instanceof Error && error.message ? error.message : '無法開始錄音。' }));
  };
  const name = trackLabel(trackId);
  const statusText = status.kind === 'loading' ? '正在讀取麥克風…' : status.kind === 'starting' ? '正在開啟選定的麥克風…' : status.kind === 'error' ? status.message : '';
  return (
    <TopLayerModal label={`${name} 旁白錄音`} onDismiss={close}>
      <section className="voiceover-dialog" role="document" data-testid="voiceover-dialog">
        <header className="voiceover-dialog-head">
          <h2>{`${name} 旁白錄音`}</h2>
          <button type="button" className="voiceover-dialog-close" onClick={close} disabled={starting}>
            關閉
          </button>
        </header>
        <p className="voiceover-dialog-note">錄音只會放到這條聲音軌。</p>
        <label className="voiceover-dialog-field">
          <span>聲音輸入來源</span>
          <select value={chosen} onChange={(event) => setChosen(event.target.value)} disabled={inputs.length === 0 || starting}>
            {inputs.map((input) => (
              <option key={input.deviceId} value={input.deviceId}>
                {input.label}
              </option>
            ))}
          </select>
        </label>
        <dl className="voiceover-dialog-summary">
          <dt>錄音格式</dt>
          <dd>48 kHz · Mono · 24-bit WAV</dd>
        </dl>
        <p className="voiceover-dialog-hint">開始後會從目前播放頭播放時間軸；建議戴耳機錄製。</p>
        {statusText ? (
          <p className={status.kind === 'error' ? 'voiceover-dialog-status is-error' : 'voiceover-dialog-status'} role="status">
            {statusText}
          </p>
        ) : null}
        <footer className="voiceover-dialog-actions">
          <button type="button" onClick={close} disabled={starting}>
            取消
          </button>
          <button type="button" className="is-primary" onClick={begin} disabled={status.kind !== 'ready' || chosen === ''}>
            開始錄音
          </button>
        </footer>
      </section>
    </TopLayerModal>
  );
}

/** Offers `recordVoiceover` and draws the dialog; answers the track being recorded for the track headers. */
export function useVoiceoverRecorder(
  session: EditorSession,
  hooks: VoiceoverEditorHooks = {},
): { readonly recordingTrackId: string | null; readonly dialog: React.ReactNode } {
  const [, redraw] = useReducer((count: number) => count + 1, 0);
  const latestHooks = useRef(hooks);
  latestHooks.current = hooks;
  const recorder = useMemo(() => createSessionVoiceoverRecorder(session, redraw, () => latestHooks.current), [session]);
  useOfferedUiServices({ recordVoiceover: (trackId: string) => recorder.press(trackId) });
  const trackId = recorder.dialogTrackId();
  return {
    recordingTrackId: recorder.recordingTrackId(),
    dialog: trackId ? <VoiceoverDialog key={trackId} recorder={recorder} trackId={trackId} /> : null,
  };
}
