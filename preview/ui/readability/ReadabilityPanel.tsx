// The caption readability panel beside the program monitor: for the selected caption it samples the
// picture under it at the playhead (the core's frame grabber for a video, the file for a picture, the
// project's solid colour otherwise), shows the score, the caption heights compared and the issues,
// and applies a proposed fix to the caption with one click.
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { Clip } from '../../../project/ui/model/clip.ts';
import { applyReadabilityFix, complexityLabel, gradeLabel, toneLabel, type ReadabilityReport } from '../../../pages/ui/readability/readability.ts';
import { analyzeBackground, readabilityFailureText as failureText, type ReadabilityBackground } from './frameGrade.ts';

export type { ReadabilityBackground };

/** The panel's open switch, shared by the action and the host. */
const listeners = new Set<() => void>();
let open = false;
export const readabilityPanel = {
  isOpen: () => open,
  set(next: boolean) {
    if (next === open) return;
    open = next;
    for (const listener of [...listeners]) listener();
  },
  toggle() {
    readabilityPanel.set(!open);
  },
  subscribe(listener: () => void) {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

export const NO_CAPTION = '先在時間軸選一段字幕（文字片段）。';

export interface ReadabilityPanelProps {
  readonly caption?: Clip;
  readonly background: ReadabilityBackground;
  readonly canvasSize: { readonly width: number; readonly height: number };
  /** Replaces the caption with the fixed one as one edit. */
  readonly onApply: (clip: Clip) => void;
}

export function ReadabilityPanel({ caption, background, canvasSize, onApply }: ReadabilityPanelProps) {
  const isOpen = useSyncExternalStore(readabilityPanel.subscribe, readabilityPanel.isOpen, readabilityPanel.isOpen);
  const [outcome, setOutcome] = useState<{ readonly report?: ReadabilityReport; readonly error?: string; readonly key: string }>({ key: '' });
  const style = caption?.textStyle;
  const key = JSON.stringify([
    caption?.id,
    style,
    background.clip?.id,
    background.path,
    Math.round(background.sourceSeconds * 1000),
    canvasSize,
    background.below?.map((layer) => [layer.clip?.id, Math.round(layer.sourceSeconds * 1000)]),
  ]);
  useEffect(() => {
    if (!isOpen || !style) return undefined;
    let current = true;
    analyzeBackground(background, canvasSize, style)
      .then((report) => current && setOutcome({ report, key }))
      .catch((reason: unknown) => current && setOutcome({ error: failureText(reason), key }));
    return () => {
      current = false;
    };
    // The key names everything the check reads.
  }, [isOpen, key]);
  if (!isOpen) return null;
  const report = outcome.key === key ? outcome.report : undefined;
  const error = outcome.key === key ? outcome.error : undefined;
  return (
    <section className="readability-panel" aria-label="字幕可讀性" data-score={report?.score ?? ''}>
      <header className="readability-panel-header">
        <strong>字幕可讀性</strong>
        <button type="button" className="readability-panel-close" aria-label="關閉字幕可讀性" onClick={() => readabilityPanel.set(false)}>
          ✕
        </button>
      </header>
      {!caption || !style ? (
        <p className="readability-panel-note">{NO_CAPTION}</p>
      ) : error ? (
        <p className="readability-panel-error" role="status">
          {error}
        </p>
      ) : !report ? (
        <p className="readability-panel-note">分析這一格……</p>
      ) : (
        <>
          <p className={`readability-panel-score is-${report.grade}`}>
            <span className="readability-panel-number">{report.score}</span> {gradeLabel(report.grade)}
            <span className="readability-panel-facts">
              對比 {report.contrastRatio}:1・{toneLabel(report.tone)}・{complexityLabel(report.complexity)}
            </span>
          </p>
          <ul className="readability-panel-zones">
            {report.zones.map((zone) => (
              <li key={zone.id}>
                {zone.label} {zone.score}
              </li>
            ))}
          </ul>
          <ul className="readability-panel-issues">
            {report.issues.map((issue) => (
              <li key={issue}>{issue}</li>
            ))}
          </ul>
          <div className="readability-panel-fixes">
            {report.fixes.map((fix) => (
              <button key={fix.id} type="button" data-fix-id={fix.id} title={fix.description} onClick={() => onApply(applyReadabilityFix(caption, fix))}>
                {fix.label}
              </button>
            ))}
          </div>
        </>
      )}
    </section>
  );
}
