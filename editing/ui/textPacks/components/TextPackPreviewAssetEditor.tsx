// A pack's custom poster and short clip on this computer: their health, size and limits, choosing,
// relinking and removing each, and picking the poster from a frame of the clip.
import type { PreviewAssetKind, TextPack } from '../../../../pages/ui/textPacks/textPack.ts';
import { PosterFramePicker } from './PosterFramePicker.tsx';
import { usePreviewAssetHealth } from './TextPackArtwork.tsx';

export const PREVIEW_KIND_WORD: Readonly<Record<PreviewAssetKind, string>> = { poster: '自訂縮圖', motion: '自訂短影片' };

export interface TextPackPreviewAssetEditorProps {
  readonly pack: TextPack;
  readonly busy: boolean;
  readonly onChoose: (kind: PreviewAssetKind) => void;
  readonly onGeneratePoster: (ratio: number) => void;
  readonly onRemove: (kind: PreviewAssetKind) => void;
  readonly onDone: () => void;
}

function sizeLabel(byteLength: number): string {
  return byteLength < 1_000_000 ? `${Math.max(1, Math.round(byteLength / 1000))} KB` : `${Math.round(byteLength / 100_000) / 10} MB`;
}

function PreviewAssetRow({
  pack,
  kind,
  busy,
  onChoose,
  onRemove,
}: {
  pack: TextPack;
  kind: PreviewAssetKind;
  busy: boolean;
  onChoose: () => void;
  onRemove: () => void;
}) {
  const ref = pack.preview.assets?.[kind];
  const health = usePreviewAssetHealth(ref);
  const word = kind === 'poster' ? '縮圖' : '短影片';
  const status = !ref ? '未設定' : { none: '檢查中', checking: '檢查中', available: '可用', missing: '離線', invalid: '損壞' }[health.status];
  const broken = ref && (health.status === 'missing' || health.status === 'invalid');
  return (
    <section className="text-pack-preview-asset" data-kind={kind}>
      <h4>
        {PREVIEW_KIND_WORD[kind]} <span className={`text-pack-preview-health is-${ref ? health.status : 'none'}`}>{status}</span>
      </h4>
      <p className="text-pack-muted">{ref ? `${ref.fileName} · ${sizeLabel(ref.byteLength)}` : '未設定'}</p>
      <p className="text-pack-muted">{kind === 'poster' ? '支援 PNG、JPEG、WebP，最多 2 MB；建議 16:9。' : '支援 MP4、WebM，最多 12 MB；建議 2–4 秒、無聲。'}</p>
      {broken && <p className="text-pack-warning">{health.issue ?? `${word}無法使用，請重新連結。`}</p>}
      <button type="button" disabled={busy} onClick={onChoose}>
        {!ref ? `選擇${word}` : broken ? `重新連結${word}` : `替換${word}`}
      </button>
      {ref && (
        <button type="button" disabled={busy} onClick={onRemove}>
          移除{word}
        </button>
      )}
    </section>
  );
}

export function TextPackPreviewAssetEditor({ pack, busy, onChoose, onGeneratePoster, onRemove, onDone }: TextPackPreviewAssetEditorProps) {
  const motion = pack.preview.assets?.motion;
  const poster = pack.preview.assets?.poster;
  return (
    <div className="text-pack-preview-assets">
      <h4>管理 Pack 預覽素材</h4>
      <p className="text-pack-muted">只改這台電腦的資產瀏覽預覽，不修改 Pack 效果或已套用片段</p>
      {(['poster', 'motion'] as const).map((kind) => (
        <PreviewAssetRow key={kind} pack={pack} kind={kind} busy={busy} onChoose={() => onChoose(kind)} onRemove={() => onRemove(kind)} />
      ))}
      {motion && <PosterFramePicker motion={motion} {...(poster ? { poster } : {})} busy={busy} onGenerate={onGeneratePoster} />}
      <p className="text-pack-muted">
        匯出時會把目前縮圖與短影片封裝進單一 .korvel-textpack，不會帶出這台電腦的路徑；若沒有自訂素材，對方仍會看到由 Pack 真實參數產生的動態預覽。
      </p>
      <button type="button" onClick={onDone}>
        完成
      </button>
    </div>
  );
}
