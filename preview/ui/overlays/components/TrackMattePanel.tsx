// The track matte of a clip in the inspector: which clip's alpha or brightness cuts it, and how.
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { TrackMatte } from '../../../../project/ui/model/clipParts.ts';
import { matteSourceCandidates, setTrackMatteSource, trackMatteStatus, trackMatteStatusLabel, type MatteSourceCandidate } from '../model/trackMatte.ts';

type MatteProject = Parameters<typeof matteSourceCandidates>[0];

export interface TrackMattePanelProps {
  readonly clip: Clip;
  readonly project: MatteProject;
  readonly onUpdateClip: (clip: Clip) => void;
}

export function TrackMattePanel({ clip, project, onUpdateClip }: TrackMattePanelProps) {
  const matte = clip.trackMatte;
  const candidates: readonly MatteSourceCandidate[] = matteSourceCandidates(project, clip.id);
  const sourceId = matte?.sourceClipId ?? '';
  const source = project.clips.find((candidate) => candidate.id === sourceId);
  const lost = sourceId !== '' && !source && !candidates.some((candidate) => candidate.clipId === sourceId);
  const update = (patch: Partial<TrackMatte>) => {
    if (matte) onUpdateClip({ ...clip, trackMatte: { ...matte, ...patch } });
  };
  const summary = matte ? `${matte.channel === 'luma' ? '亮度' : 'Alpha'}${matte.inverted ? ' 反相' : ''}` : '未使用';
  return (
    <details className="tracking-panel track-matte-panel" open>
      <summary>
        軌道遮罩 <small>{summary}</small>
      </summary>
      <label className="tracking-field">
        <span>遮罩來源</span>
        <select value={sourceId} onChange={(event) => onUpdateClip(setTrackMatteSource(clip, event.currentTarget.value))}>
          <option value="">無</option>
          {lost ? <option value={sourceId}>{`遺失：${sourceId}`}</option> : null}
          {candidates.map((candidate) => (
            <option key={candidate.clipId} value={candidate.clipId}>
              {`${candidate.trackLabel} · ${candidate.clipLabel}${candidate.overlapsTarget ? '' : '（未重疊）'}`}
            </option>
          ))}
        </select>
      </label>
      {matte ? (
        <>
          <p className="tracking-note">
            {trackMatteStatusLabel(trackMatteStatus(project, clip))}
            {' · '}
            {source ? `${source.label || source.id} · ${source.trackId.toUpperCase()}` : sourceId}
          </p>
          <label>
            <input type="checkbox" checked={matte.enabled} onChange={(event) => update({ enabled: event.currentTarget.checked })} />
            啟用
          </label>
          <label className="tracking-field">
            <span>取樣方式</span>
            <select value={matte.channel} onChange={(event) => update({ channel: event.currentTarget.value === 'luma' ? 'luma' : 'alpha' })}>
              <option value="alpha">Alpha 透明度</option>
              <option value="luma">Luma 亮度</option>
            </select>
          </label>
          <label>
            <input type="checkbox" checked={matte.inverted === true} onChange={(event) => update({ inverted: event.currentTarget.checked })} />
            反相
          </label>
          <label>
            <input type="checkbox" checked={matte.showSource === true} onChange={(event) => update({ showSource: event.currentTarget.checked })} />
            同時顯示來源
          </label>
          <p className="tracking-note">同一來源可供多個片段共用；來源預設只負責裁切，不會當成一般畫面顯示。</p>
        </>
      ) : (
        <p className="tracking-note">選擇文字、圖片或影片片段，以它的 Alpha 或亮度裁切目前片段。</p>
      )}
    </details>
  );
}
