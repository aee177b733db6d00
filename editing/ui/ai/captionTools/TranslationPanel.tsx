// "🌐 翻譯字幕": the captions' source texts go to the AI provider through the local service; the
// translations land under the source line (bilingual) or in its place, and can be taken back.
import { useState } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { agentBridge } from '../../../../pages/ground/bridge/agentBridge.ts';
import { captionSourceText, captionTranslation, subtitleClipsForTool } from './captionScope.ts';
import { errorText, NO_CAPTIONS, scopeText } from './captionToolText.ts';
import { applyTranslations, restoreSourceTexts, TARGET_LANGUAGES, type TargetLanguage, type TranslationMode } from './translation.ts';

export type TranslateLines = (request: { readonly lines: readonly string[]; readonly target: string; readonly providerId: string }) => Promise<readonly unknown[]>;

export interface TranslationPanelProps {
  readonly project: ProjectDocument;
  readonly currentProject: () => ProjectDocument;
  readonly selectedClipIds: readonly string[];
  readonly disabled: boolean;
  readonly providerId: string;
  readonly aiLabel: string;
  readonly onUpdateClips?: (clips: readonly Clip[]) => boolean;
  readonly onMessage: (text: string) => void;
  readonly onClose: () => void;
  readonly translateLines?: TranslateLines;
}

const pageTranslateLines: TranslateLines = (request) => agentBridge.translateLines({ ...request, lines: [...request.lines] });

/** The captions' versions in the document now (a caption removed meanwhile is left out). */
function currentVersions(project: ProjectDocument, captions: readonly Clip[]): Clip[] {
  return captions.flatMap((clip) => project.clips.filter((entry) => entry.id === clip.id));
}

export function TranslationPanel(props: TranslationPanelProps) {
  const { disabled, aiLabel, onMessage, translateLines = pageTranslateLines } = props;
  const [target, setTarget] = useState<TargetLanguage>('en');
  const [mode, setMode] = useState<TranslationMode>('bilingual');
  const [running, setRunning] = useState(false);
  const scope = subtitleClipsForTool(props.project, props.selectedClipIds);
  const count = scope.clips.length;
  const translated = scope.clips.some((clip) => captionTranslation(clip) !== undefined);

  const translate = async () => {
    if (count === 0 || running) return;
    const captions = scope.clips;
    onMessage(`${aiLabel} 正在翻譯 ${count} 句字幕……（長片可能要一兩分鐘）`);
    setRunning(true);
    try {
      const lines = await translateLines({ lines: captions.map(captionSourceText), target, providerId: props.providerId });
      if (lines.length !== captions.length) throw new Error('翻譯的行數對不起來，沒有套用。');
      const now = props.currentProject();
      // Each line belongs to its caption by id; a caption removed meanwhile takes nothing.
      const byId = new Map(captions.map((clip, index) => [clip.id, lines[index]]));
      const versions = currentVersions(now, captions);
      const changed = applyTranslations(
        versions,
        versions.map((clip) => byId.get(clip.id)),
        target,
        mode,
      );
      if (changed.length === 0) throw new Error('');
      if (!props.onUpdateClips?.(changed)) return;
      const language = TARGET_LANGUAGES.find((entry) => entry.id === target)!.label;
      onMessage(shortcutText(`已把 ${changed.length} 句字幕翻成${language}（${mode === 'bilingual' ? '雙語' : '只放翻譯'}），可以 ⌘Z 復原。`));
      props.onClose();
    } catch (error) {
      onMessage(errorText(error, '翻譯失敗。'));
    } finally {
      setRunning(false);
    }
  };

  const restore = () => {
    const restored = restoreSourceTexts(currentVersions(props.currentProject(), scope.clips));
    if (restored.length === 0 || !props.onUpdateClips?.(restored)) return;
    onMessage(`已把 ${restored.length} 句字幕還原成原文。`);
  };

  return (
    <section className="caption-tool caption-tool-translate" aria-label="翻譯字幕">
      <h4>🌐 翻譯字幕</h4>
      <p className="ai-muted">{count > 0 ? `要翻：${scopeText(scope, '字幕')}（用 ${aiLabel}）` : NO_CAPTIONS}</p>
      <div className="caption-tool-choice" role="group" aria-label="翻成哪種語言">
        <span>翻成哪種語言</span>
        {TARGET_LANGUAGES.map((language) => (
          <button key={language.id} type="button" aria-pressed={target === language.id} disabled={running} onClick={() => setTarget(language.id)}>
            {language.label}
          </button>
        ))}
      </div>
      <div className="caption-tool-choice" role="group" aria-label="字幕怎麼放">
        <span>字幕怎麼放</span>
        <button type="button" aria-pressed={mode === 'bilingual'} title="原文一行、翻譯一行" disabled={running} onClick={() => setMode('bilingual')}>
          雙語（原文＋翻譯）
        </button>
        <button type="button" aria-pressed={mode === 'replace'} disabled={running} onClick={() => setMode('replace')}>
          只放翻譯
        </button>
      </div>
      <div className="caption-tool-actions">
        <button type="button" disabled={disabled || running || count === 0} onClick={() => void translate()}>
          {running ? '翻譯中……' : '開始翻譯'}
        </button>
        {translated && (
          <button type="button" disabled={running} onClick={restore}>
            還原成原文
          </button>
        )}
        <button type="button" onClick={props.onClose}>
          取消
        </button>
      </div>
    </section>
  );
}
