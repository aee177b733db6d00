// My Packs: create a pack from the selected text clip, import a .korvel-textpack after a preview
// with a font check, export, remove, and manage each pack's custom poster and short clip.
import { useState, useSyncExternalStore } from 'react';
import { canvasSizeForStyleGuide } from '../../../../project/ui/model/canvas.ts';
import type { TextPackDomain } from '../../../../project/ui/model/clipParts.ts';
import { textPackDomainCatalog, textPackOpenDomainsText } from '../../../../project/ui/model/textPackGuard.ts';
import {
  chooseTextPackPreviewAsset,
  exportTextPackFile,
  generateTextPackPosterFromMotion,
  importTextPackFile,
  installTextPackPortablePreviewAssets,
  readTextPackPreviewAsset,
  removeTextPackPreviewAsset,
} from '../../../../pages/ground/bridge/commands/titleCommands.ts';
import { isDesktopRuntime } from '../../../../pages/ground/bridge/desktopRuntime.ts';
import { TopLayerModal } from '../../../../pages/ground/modal/TopLayerModal.tsx';
import { createTextPackFromClip, textPackCollections, type PreviewAssetKind, type TextPack } from '../../../../pages/ui/textPacks/textPack.ts';
import {
  attachPortablePreviewRefs,
  packagedPreviewLabel,
  parseTextPackFile,
  serializeTextPackFile,
  suggestedTextPackFileName,
  type PortablePreviewAssets,
} from '../../../../pages/ui/textPacks/textPackFile.ts';
import { checkTextPackFonts, replaceTextPackFonts, textPackFontOptions } from '../../../../pages/ui/textPacks/textPackFonts.ts';
import { planTextPackInstall, removeTextPackFromLibrary, setTextPackPreviewAsset, updateTextPackInfo } from '../../../../pages/ui/textPacks/textPackLibrary.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { fontStore, invalidatePreviewAssetHealth, libraryStore, reloadSystemFonts, replaceTextPackLibrary } from '../textPackStores.ts';
import { splitTags, TextPackInfoEditor, type TextPackInfo } from './TextPackInfoEditor.tsx';
import { TextPackImportPreview } from './TextPackImportPreview.tsx';
import { PREVIEW_KIND_WORD as KIND_WORD, TextPackPreviewAssetEditor } from './TextPackPreviewAssetEditor.tsx';

const DESKTOP_ONLY = '瀏覽器預覽模式無法管理 Text Pack 預覽素材。請在桌面版使用。';
const CATEGORIES = [
  ['brand', '品牌'],
  ['caption', '字幕'],
  ['title', '標題'],
  ['story', '敘事'],
  ['alert', '提醒'],
] as const;

interface PendingImport {
  readonly source: unknown;
  readonly assets: PortablePreviewAssets;
  readonly fonts: readonly string[] | null;
  readonly replacements: Readonly<Record<string, string>>;
}

export interface MyPacksDialogProps {
  readonly session: EditorSession;
  readonly onClose: () => void;
}

export function MyPacksDialog({ session, onClose }: MyPacksDialogProps) {
  const { library, loading } = useSyncExternalStore(libraryStore.subscribe, libraryStore.get);
  const fonts = useSyncExternalStore(fontStore.subscribe, fontStore.get);
  const document = session.state.document;
  const clip = document.clips.find((candidate) => candidate.id === session.state.selectedClipId);
  const textClip = clip && typeof clip.text === 'string' ? clip : undefined;
  const [name, setName] = useState(textClip?.label || '我的文字效果');
  const [category, setCategory] = useState('brand');
  const [collection, setCollection] = useState('');
  const [tags, setTags] = useState('品牌, 常用');
  const [domains, setDomains] = useState<readonly TextPackDomain[]>(['content', 'colors']);
  const [pending, setPending] = useState<PendingImport | null>(null);
  const [managing, setManaging] = useState<string | null>(null);
  const [editing, setEditing] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const installed = fonts.status === 'ready' ? fonts.families : null;
  const report = (tone: 'success' | 'error', message: string) => session.timeline.context.report(tone, message);

  const run = async (work: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    try {
      await work();
    } catch (error) {
      report('error', error instanceof Error ? error.message : String(error));
    } finally {
      setBusy(false);
    }
  };

  const create = () => {
    if (!textClip) return report('error', '請先選取文字片段，再建立 Pack。');
    void run(async () => {
      const pack = createTextPackFromClip({
        clip: textClip,
        name,
        category,
        tags: splitTags(tags),
        collection,
        designCanvas: canvasSizeForStyleGuide(document.styleGuide),
        editableDomains: domains,
        author: '柯維迅裁',
      });
      const plan = planTextPackInstall(library, pack);
      await replaceTextPackLibrary(plan.nextLibrary);
      report('success', `已把「${plan.pack.name}」加入 My Packs。`);
    });
  };

  const startImport = () =>
    void run(async () => {
      if (!isDesktopRuntime()) throw new Error('瀏覽器預覽模式無法開啟原生匯入視窗。請在桌面版使用。');
      const file = await importTextPackFile();
      if (!file) return;
      const parsed = parseTextPackFile(file.text);
      const source = attachPortablePreviewRefs(parsed.pack, parsed.previewAssets, parsed.exportedAt);
      planTextPackInstall(library, source);
      setPending({ source, assets: parsed.previewAssets, fonts: installed ?? (await reloadSystemFonts()), replacements: {} });
    });

  const exportPack = (pack: TextPack) =>
    void run(async () => {
      if (!isDesktopRuntime()) throw new Error('瀏覽器預覽模式無法開啟原生匯出視窗。請在桌面版使用。');
      const refs = pack.preview.assets ?? {};
      const [poster, motion] = await Promise.all(
        (['poster', 'motion'] as const).map(async (kind) => {
          const ref = refs[kind];
          return ref ? { ...(await readTextPackPreviewAsset(ref.cacheKey)), fileName: ref.fileName } : undefined;
        }),
      );
      const assets = { ...(poster ? { poster } : {}), ...(motion ? { motion } : {}) };
      const content = serializeTextPackFile(pack, assets, new Date().toISOString());
      const path = await exportTextPackFile({ suggestedName: suggestedTextPackFileName(pack.name), content });
      if (path) report('success', `已匯出「${pack.name}」${packagedPreviewLabel(assets)}：${path}`);
    });

  const removePack = (pack: TextPack) => {
    if (!window.confirm(`要從 My Packs 移除「${pack.name}」嗎？已套用到時間軸的文字不會消失。`)) return;
    void run(async () => {
      await replaceTextPackLibrary(removeTextPackFromLibrary(library, pack.id));
      if (managing === pack.id) setManaging(null);
      if (editing === pack.id) setEditing(null);
      report('success', `已從 My Packs 移除「${pack.name}」。`);
    });
  };

  const chooseAsset = (pack: TextPack, kind: PreviewAssetKind) =>
    void run(async () => {
      if (!isDesktopRuntime()) throw new Error(DESKTOP_ONLY);
      const asset = await chooseTextPackPreviewAsset({ packId: pack.id, kind });
      if (!asset) return;
      invalidatePreviewAssetHealth(String(asset.cacheKey));
      await replaceTextPackLibrary(setTextPackPreviewAsset(library, pack.id, { kind, asset: { ...asset, updatedAt: new Date().toISOString() } }));
      report('success', `已更新「${pack.name}」的${KIND_WORD[kind]}。`);
    });

  const removeAsset = (pack: TextPack, kind: PreviewAssetKind) => {
    const ref = pack.preview.assets?.[kind];
    if (!ref || !window.confirm(`要移除「${pack.name}」的${KIND_WORD[kind]}嗎？Pack 效果與已套用片段不會改變。`)) return;
    void run(async () => {
      if (!isDesktopRuntime()) throw new Error(DESKTOP_ONLY);
      await removeTextPackPreviewAsset(ref.cacheKey);
      invalidatePreviewAssetHealth(ref.cacheKey);
      await replaceTextPackLibrary(setTextPackPreviewAsset(library, pack.id, { kind }));
      report('success', `已移除「${pack.name}」的${KIND_WORD[kind]}，資產瀏覽器會退回真實動態預覽。`);
    });
  };

  const fixFonts = (pack: TextPack) =>
    void run(async () => {
      setPending({ source: pack, assets: {}, fonts: installed ?? (await reloadSystemFonts()), replacements: {} });
    });

  const saveInfo = (pack: TextPack, info: TextPackInfo) =>
    void run(async () => {
      const next = updateTextPackInfo(library, pack.id, info);
      const saved = await replaceTextPackLibrary(next);
      setEditing(null);
      report('success', `已更新「${saved.packs.find((candidate) => candidate.id === pack.id)?.name ?? info.name.trim()}」的資產庫資訊。`);
    });

  const posterFromMotion = (pack: TextPack, ratio: number) => {
    const motion = pack.preview.assets?.motion;
    if (!motion) return report('error', '請先為這個 Pack 選擇短影片。');
    void run(async () => {
      if (!isDesktopRuntime()) throw new Error('瀏覽器預覽模式無法從短影片產生 Text Pack 縮圖。請在桌面版使用。');
      const asset = await generateTextPackPosterFromMotion({ cacheKey: motion.cacheKey, positionRatio: ratio });
      const old = pack.preview.assets?.poster;
      if (old) invalidatePreviewAssetHealth(old.cacheKey);
      invalidatePreviewAssetHealth(String(asset.cacheKey));
      await replaceTextPackLibrary(setTextPackPreviewAsset(library, pack.id, { kind: 'poster', asset: { ...asset, updatedAt: new Date().toISOString() } }));
      report('success', `已把「${pack.name}」短影片 ${Math.round(ratio * 100)}% 的影格設為縮圖。`);
    });
  };

  if (pending) {
    const candidate = replaceTextPackFonts(pending.source as TextPack, pending.replacements);
    let plan: ReturnType<typeof planTextPackInstall> | undefined;
    let problem = '';
    try {
      plan = planTextPackInstall(library, candidate);
    } catch (error) {
      problem = error instanceof Error ? error.message : String(error);
    }
    const fontReport = checkTextPackFonts(candidate, pending.fonts);
    const label = packagedPreviewLabel(pending.assets);
    const hasAssets = label !== '';
    const confirm = () =>
      void run(async () => {
        if (!plan || fontReport.status !== 'ready') return;
        let next = plan.nextLibrary;
        if (hasAssets) {
          if (!isDesktopRuntime()) throw new Error('瀏覽器預覽模式無法安裝 Text Pack 預覽素材。請在桌面版使用。');
          const assets = [pending.assets.poster, pending.assets.motion].filter((asset) => asset !== undefined);
          const records = await installTextPackPortablePreviewAssets({ packId: plan.pack.id, assets: assets.map((asset) => ({ ...asset })) });
          const now = new Date().toISOString();
          for (const record of records) {
            invalidatePreviewAssetHealth(String(record.cacheKey));
            next = setTextPackPreviewAsset(next, plan.pack.id, { kind: record.kind === 'motion' ? 'motion' : 'poster', asset: { ...record, updatedAt: now } }, now);
          }
        }
        if (plan.action !== 'duplicate' || hasAssets) await replaceTextPackLibrary(next);
        const packName = plan.pack.name;
        const message =
          plan.action === 'replace'
            ? `已更新「${packName}」${label}。`
            : plan.action === 'duplicate'
              ? hasAssets
                ? `已重新安裝「${packName}」${label}。`
                : `「${packName}」已經安裝，不需重複加入。`
              : `已匯入「${packName}」${label}。`;
        report('success', message);
        setPending(null);
      });
    return (
      <TopLayerModal label="My Packs" onDismiss={onClose} className="text-pack-library-backdrop">
        <section className="settings-dialog text-pack-library-dialog" aria-label="My Packs">
          <TextPackImportPreview
            pack={candidate}
            plan={plan}
            problem={problem}
            packagedLabel={label}
            busy={busy}
            fontReport={fontReport}
            fontOptions={textPackFontOptions(pending.fonts ?? [])}
            replacements={pending.replacements}
            onReplacementChange={(family, value) => setPending({ ...pending, replacements: { ...pending.replacements, [family.trim().toLowerCase()]: value } })}
            onRetryFonts={() => void reloadSystemFonts().then((families) => setPending((old) => (old ? { ...old, fonts: families } : old)))}
            onCancel={() => setPending(null)}
            onConfirm={confirm}
          />
        </section>
      </TopLayerModal>
    );
  }

  const collections = textPackCollections(library.packs);
  return (
    <TopLayerModal label="My Packs" onDismiss={onClose} className="text-pack-library-backdrop">
      <section className="settings-dialog text-pack-library-dialog" aria-label="My Packs">
        <header className="text-pack-dialog-header">
          <div>
            <h2>My Packs</h2>
            <p className="text-pack-muted">建立、匯入與匯出單一 .korvel-textpack；所有專案共用。</p>
          </div>
          <button type="button" aria-label="關閉 My Packs" onClick={onClose}>
            關閉
          </button>
        </header>
        <section className="text-pack-library-create">
          <h3>
            從目前文字建立 Pack <small>作者只開放指定欄位</small>
          </h3>
          <div className="text-pack-form">
            <label>
              名稱
              <input value={name} maxLength={80} onChange={(event) => setName(event.target.value)} />
            </label>
            <label>
              分類
              <select value={category} onChange={(event) => setCategory(event.target.value)}>
                {CATEGORIES.map(([value, text]) => (
                  <option key={value} value={value}>
                    {text}
                  </option>
                ))}
              </select>
            </label>
            <label>
              集合
              <input value={collection} list="text-pack-collections" placeholder="例如：柯維品牌" onChange={(event) => setCollection(event.target.value)} />
              <datalist id="text-pack-collections">
                {collections.map((entry) => (
                  <option key={entry} value={entry} />
                ))}
              </datalist>
            </label>
            <label>
              標籤
              <input value={tags} onChange={(event) => setTags(event.target.value)} />
            </label>
          </div>
          <fieldset className="text-pack-domain-grid">
            <legend>允許使用者修改</legend>
            {textPackDomainCatalog.map((domain) => (
              <label key={domain.id} title={domain.description}>
                <input
                  type="checkbox"
                  checked={domains.includes(domain.id)}
                  onChange={(event) => setDomains(event.target.checked ? [...domains, domain.id] : domains.filter((id) => id !== domain.id))}
                />
                {domain.label}
              </label>
            ))}
          </fieldset>
          <button type="button" className="primary" disabled={busy || !textClip || name.trim() === ''} onClick={create}>
            加入 My Packs
          </button>
        </section>
        <div className="text-pack-list-header">
          <h3>已安裝</h3>
          <span className="text-pack-muted">{loading ? '讀取中…' : `${library.packs.length} 組 · ${collections.length} 個集合`}</span>
          <button type="button" disabled={busy} onClick={startImport}>
            匯入 .korvel-textpack
          </button>
        </div>
        {library.packs.length === 0 && !loading && <p className="text-pack-muted">還沒有自訂 Pack。可從目前文字建立，或匯入別人分享的檔案。</p>}
        <ul className="text-pack-list">
          {library.packs.map((pack) => {
            const fontReport = checkTextPackFonts(pack, installed);
            const fontLine = `字型：${fontReport.requiredFonts.join('、')} · ${fontReport.status === 'ready' ? '可用' : fontReport.status === 'missing' ? `缺少 ${fontReport.missingFonts.join('、')}` : '檢查中'}`;
            return (
              <li key={pack.id} className="text-pack-list-item" data-pack-id={pack.id}>
                {editing === pack.id ? (
                  <TextPackInfoEditor pack={pack} busy={busy} collections={collections} onSave={(info) => saveInfo(pack, info)} onCancel={() => setEditing(null)} />
                ) : (
                  <>
                    <strong className="text-pack-name">{pack.name}</strong>
                    <span className="text-pack-muted">
                      v{pack.version} · {pack.author ?? '未知作者'}
                    </span>
                    <span className="text-pack-muted">集合：{pack.collection ?? '未分類集合'}</span>
                    <span className="text-pack-muted">標籤：{pack.tags.length > 0 ? pack.tags.join('、') : '尚未加標籤'}</span>
                    <span className={fontReport.status === 'missing' ? 'text-pack-font-missing' : 'text-pack-muted'}>{fontLine}</span>
                    <span className="text-pack-muted">開放：{textPackOpenDomainsText(pack.editableDomains)}</span>
                  </>
                )}
                <div className="text-pack-actions">
                  {fontReport.status === 'missing' && (
                    <button type="button" disabled={busy} onClick={() => fixFonts(pack)}>
                      修正字型
                    </button>
                  )}
                  <button type="button" disabled={busy} onClick={() => setEditing(editing === pack.id ? null : pack.id)}>
                    編輯資訊
                  </button>
                  <button type="button" disabled={busy} onClick={() => setManaging(managing === pack.id ? null : pack.id)}>
                    預覽素材
                  </button>
                  <button type="button" disabled={busy} onClick={() => exportPack(pack)}>
                    匯出
                  </button>
                  <button type="button" disabled={busy} onClick={() => removePack(pack)}>
                    移除
                  </button>
                </div>
                {managing === pack.id && (
                  <TextPackPreviewAssetEditor
                    pack={pack}
                    busy={busy}
                    onChoose={(kind) => chooseAsset(pack, kind)}
                    onGeneratePoster={(ratio) => posterFromMotion(pack, ratio)}
                    onRemove={(kind) => removeAsset(pack, kind)}
                    onDone={() => setManaging(null)}
                  />
                )}
              </li>
            );
          })}
        </ul>
      </section>
    </TopLayerModal>
  );
}
