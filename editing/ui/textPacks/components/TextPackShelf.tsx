// The style library's 字卡包 tab: a card for every pack (built-in, then My Packs) that previews
// an apply on the selected text clips, the selected clip's pack protection with its detach, and
// the way to My Packs.
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import { textPackDomainLabel } from '../../../../project/ui/model/textPackGuard.ts';
import type { TextPackApplyPlan } from '../../../../pages/ui/textPacks/textPackApply.ts';
import type { EditorSession } from '../../editor/editorSession.ts';
import { useSessionRevision } from '../../editor/useEditorSession.ts';
import { confirmTextPackApply, detachTextPack, previewTextPackApply, selectedTextClipIds } from '../textPackEditing.ts';
import { allTextPacks, ensureSystemFonts, ensureTextPackLibrary, fontStore, libraryStore, recordTextPackUsed } from '../textPackStores.ts';
import { ApplyTextPackDialog } from './ApplyTextPackDialog.tsx';
import { TextPackArtwork } from './TextPackArtwork.tsx';

export interface TextPackShelfProps {
  readonly session: EditorSession;
  readonly onManagePacks: () => void;
}

export function TextPackShelf({ session, onManagePacks }: TextPackShelfProps) {
  useSessionRevision(session);
  useEffect(() => {
    ensureTextPackLibrary();
    ensureSystemFonts();
  }, []);
  const { library, error } = useSyncExternalStore(libraryStore.subscribe, libraryStore.get);
  const fonts = useSyncExternalStore(fontStore.subscribe, fontStore.get);
  const [preview, setPreview] = useState<{ readonly packId: string; readonly plan: TextPackApplyPlan<Clip> } | null>(null);
  const packs = allTextPacks(library);
  const { state } = session;
  const primary = state.document.clips.find((clip) => clip.id === state.selectedClipId);
  const binding = primary?.textPackBinding;

  const choose = (packId: string) => {
    const outcome = previewTextPackApply(session, packs, packId, fonts.status === 'ready' ? fonts.families : null);
    if (!outcome.ok) {
      session.timeline.context.report('error', outcome.message);
      if (outcome.openMyPacks) onManagePacks();
      return;
    }
    setPreview({ packId, plan: outcome.plan });
  };
  const detach = () => {
    const selected = selectedTextClipIds(session);
    detachTextPack(session, selected.length > 1 ? selected : [state.selectedClipId]);
  };

  return (
    <div className="style-library text-pack-shelf">
      <div className="style-library-tabs" role="tablist">
        <button type="button" role="tab" aria-selected="true" className="style-library-tab is-on">
          字卡包
        </button>
        <button type="button" className="text-pack-manage" onClick={onManagePacks}>
          管理 Pack
        </button>
      </div>
      {binding && (
        <div className="text-pack-binding" data-pack-id={binding.packId}>
          <span>
            「{binding.packName}」保護中 · 開放：{binding.editableDomains.length > 0 ? binding.editableDomains.map(textPackDomainLabel).join('、') : '無（完整保護）'}
          </span>
          <button type="button" onClick={detach}>
            解除 Pack 保護
          </button>
        </div>
      )}
      {error && <p className="text-pack-warning">{error}</p>}
      <div className="text-pack-card-grid">
        {packs.map((pack) => (
          <article key={pack.id} className="style-library-pack-card" data-pack-id={pack.id}>
            <TextPackArtwork pack={pack} />
            <div className="text-pack-card-footer">
              <span className="text-pack-card-name" title={pack.summary.join(' · ')}>
                {pack.name}
              </span>
              <button type="button" onClick={() => choose(pack.id)}>
                套用
              </button>
            </div>
          </article>
        ))}
      </div>
      {preview && (
        <ApplyTextPackDialog
          fps={state.document.fps}
          plan={preview.plan}
          onClose={() => setPreview(null)}
          onApply={() => {
            if (confirmTextPackApply(session, packs, preview.packId, preview.plan.targetIds, recordTextPackUsed)) setPreview(null);
          }}
        />
      )}
    </div>
  );
}
