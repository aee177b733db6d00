// "📝 用原稿校正字幕": the narration's script (found beside the media, chosen as a file, or pasted) is
// aligned to the captions; each caption takes its stretch of the script, its timing untouched.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { Clip } from '../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../project/ui/model/document.ts';
import { shortcutText } from '../../../../pages/ground/keys/keyTable.ts';
import { openFileDialog } from '../../../../pages/ground/bridge/desktopDialogs.ts';
import { captionSourceText, subtitleClipsForTool } from './captionScope.ts';
import { errorText, NO_CAPTIONS, scopeText } from './captionToolText.ts';
import { readLocalTextFile } from './readLocalTextFile.ts';
import { alignScriptToCaptions, applyScriptText, SCRIPT_ACCEPTANCE, scriptCandidatePaths } from './scriptAlignment.ts';

export interface ScriptFileServices {
  /** The chosen file's path, or null when the chooser was cancelled. */
  chooseScriptFile(): Promise<string | null>;
  readTextFile(path: string): Promise<string>;
}

export const pageScriptFileServices: ScriptFileServices = {
  chooseScriptFile: async () => {
    const chosen = await openFileDialog({ title: '選擇原稿（.txt）', multiple: false, filters: [{ name: '原稿', extensions: ['txt', 'md', 'srt'] }] });
    return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
  },
  readTextFile: (path) => readLocalTextFile(path),
};

export interface ScriptCorrectionPanelProps {
  readonly project: ProjectDocument;
  readonly currentProject: () => ProjectDocument;
  readonly selectedClipIds: readonly string[];
  readonly disabled: boolean;
  readonly onUpdateClips?: (clips: readonly Clip[]) => boolean;
  readonly onMessage: (text: string) => void;
  readonly onClose: () => void;
  readonly services?: ScriptFileServices;
}

const fileName = (path: string) => path.split(/[\\/]/u).pop() ?? path;
const SAMPLES = 4;
/** Characters of script and captions together above which the alignment waits for a pause. */
const LARGE_ALIGNMENT = 20_000;
const ALIGN_PAUSE_MS = 300;

export function ScriptCorrectionPanel(props: ScriptCorrectionPanelProps) {
  const { project, disabled, onMessage, services = pageScriptFileServices } = props;
  const [script, setScript] = useState('');
  const [label, setLabel] = useState('');
  const scope = subtitleClipsForTool(project, props.selectedClipIds);
  const sources = scope.clips.map(captionSourceText);
  const sourceKey = sources.join('\u0000');
  // A long script takes a moment to align (seconds for a whole film's narration in the web view):
  // it is aligned once the typing pauses, not on every key; meanwhile nothing can be applied.
  const large = script.length + sourceKey.length > LARGE_ALIGNMENT;
  const [settled, setSettled] = useState({ script: '', sourceKey: '' });
  useEffect(() => {
    if (!large) return undefined;
    const timer = setTimeout(() => setSettled({ script, sourceKey }), ALIGN_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [large, script, sourceKey]);
  const pending = large && (settled.script !== script || settled.sourceKey !== sourceKey);
  const alignment = useMemo(
    () => (!pending && script.trim() !== '' && sources.length > 0 ? alignScriptToCaptions(sources, script) : null),
    // The source texts as one key: a new document with the same captions keeps the alignment.
    [script, sourceKey, pending],
  );
  const typed = useRef(false);

  // A script saved beside the transcribed media fills an empty box once, when the panel first shows.
  useEffect(() => {
    let live = true;
    void (async () => {
      for (const path of scriptCandidatePaths(project.assets)) {
        try {
          const text = await services.readTextFile(path);
          if (!live || text.trim() === '') continue;
          if (!typed.current) {
            setScript((now) => (now === '' ? text : now));
            setLabel((now) => (now === '' ? `自動找到：${fileName(path)}` : now));
          }
          return;
        } catch {
          // A candidate that cannot be read is skipped.
        }
      }
    })();
    return () => {
      live = false;
    };
  }, []);

  const choose = async () => {
    try {
      const path = await services.chooseScriptFile();
      if (path === null) return;
      const text = await services.readTextFile(path);
      typed.current = true;
      setScript(text);
      setLabel(fileName(path));
    } catch (error) {
      onMessage(errorText(error, '讀不到原稿。'));
    }
  };

  const correct = () => {
    if (!alignment || alignment.similarity < SCRIPT_ACCEPTANCE || alignment.changed === 0 || !props.onUpdateClips) return;
    const current = props.currentProject().clips;
    const changed = scope.clips.flatMap((clip, index) => {
      const now = current.find((entry) => entry.id === clip.id);
      const text = alignment.texts[index];
      if (!now || text === '' || text === captionSourceText(now)) return [];
      return [applyScriptText(now, text)];
    });
    if (changed.length === 0 || !props.onUpdateClips(changed)) return;
    onMessage(shortcutText(`已用原稿校正 ${changed.length} 句字幕（時間沒動），可以 ⌘Z 復原。`));
    props.onClose();
  };

  const percent = alignment ? Math.round(alignment.similarity * 100) : 0;
  const accepted = alignment !== null && alignment.similarity >= SCRIPT_ACCEPTANCE;
  const samples = accepted
    ? scope.clips
        .map((_, index) => ({ before: sources[index], after: alignment.texts[index] }))
        .filter((sample) => sample.after !== sample.before)
        .slice(0, SAMPLES)
    : [];

  return (
    <section className="caption-tool caption-tool-script" aria-label="用原稿校正字幕">
      <h4>📝 用原稿校正字幕</h4>
      <p className="ai-muted">{scope.clips.length > 0 ? `字用原稿、時間用聽打的（${scopeText(scope)}）。` : NO_CAPTIONS}</p>
      <div className="caption-tool-file">
        <button type="button" disabled={disabled} onClick={() => void choose()}>
          選原稿檔（.txt）…
        </button>
        <span className="ai-muted">{label !== '' ? label : '或直接把原稿貼在下面'}</span>
      </div>
      <textarea
        rows={4}
        value={script}
        placeholder="把旁白的原稿貼在這裡"
        aria-label="原稿"
        onChange={(event) => {
          typed.current = true;
          setScript(event.target.value);
          setLabel('');
        }}
      />
      {alignment && (
        <div className="caption-tool-result" role="status">
          {accepted ? (
            <>
              <p>
                原稿跟字幕 {percent}% 相同，要改 {alignment.changed} 句：
              </p>
              <ul>
                {samples.map((sample, index) => (
                  <li key={index}>
                    {sample.before} → <strong>{sample.after}</strong>
                  </li>
                ))}
              </ul>
            </>
          ) : (
            <p>⚠️ 原稿跟字幕只有 {percent}% 相同，可能不是同一份稿，沒有套用。</p>
          )}
        </div>
      )}
      <div className="caption-tool-actions">
        <button type="button" disabled={disabled || !accepted || alignment.changed === 0 || !props.onUpdateClips} onClick={correct}>
          校正字幕
        </button>
        <button type="button" onClick={props.onClose}>
          取消
        </button>
      </div>
    </section>
  );
}
