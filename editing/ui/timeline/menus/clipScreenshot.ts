// The clip menu's screenshots: the frame under the menu saved as a PNG where the user chooses, either
// as the program shows it (titles and effects included) or as the clip's own media, rendered by the
// local service's still render. Reports on the editor's status line.
import type { EditorSession } from '../../editor/editorSession.ts';
import { saveFileDialog } from '../../../../pages/ground/bridge/desktopDialogs.ts';
import { renderStill } from '../../../../pages/ui/render/index.ts';

export type ScreenshotMode = 'program' | 'source';

export const SCREENSHOT_TITLES: Readonly<Record<ScreenshotMode, string>> = {
  program: '截圖（含字卡和效果）',
  source: '截圖（只有原始素材）',
};

/** "{label}_{seconds}秒.png": the label made safe for a file name (at most 60 characters), the time with "_" for its point. */
export function screenshotFileName(label: string | undefined, frame: number, fps: number): string {
  const name = [...(label && label.trim() !== '' ? label : '截圖').replace(/[\\/:*?"<>|]/gu, '_')].slice(0, 60).join('');
  const seconds = (frame / Math.max(1, fps)).toFixed(2).replace('.', '_');
  return `${name}_${seconds}秒.png`;
}

export interface ScreenshotServices {
  readonly save: (options: { title: string; defaultPath: string; filters: { name: string; extensions: string[] }[] }) => Promise<string | null>;
  readonly render: (project: unknown, fields: Record<string, unknown>) => Promise<string>;
}

const services: ScreenshotServices = { save: (options) => saveFileDialog(options), render: renderStill };

/** Asks where to save, then renders the still there; a cancelled dialog does nothing. */
export async function takeClipScreenshot(
  session: EditorSession,
  request: { readonly clipId: string; readonly frame: number; readonly mode: ScreenshotMode },
  use: ScreenshotServices = services,
): Promise<void> {
  const { context } = session.timeline;
  const project = session.state.document;
  const clip = project.clips.find((entry) => entry.id === request.clipId);
  if (!clip) return;
  const failed = (reason: unknown) => context.report('error', `截圖失敗：${reason instanceof Error ? reason.message : String(reason)}`);
  let outputPath: string | null;
  try {
    outputPath = await use.save({
      title: SCREENSHOT_TITLES[request.mode],
      defaultPath: screenshotFileName(clip.label, request.frame, project.fps),
      filters: [{ name: 'PNG 圖片', extensions: ['png'] }],
    });
  } catch (reason) {
    failed(reason);
    return;
  }
  if (outputPath === null) return;
  context.report('loading', '截圖中…');
  try {
    const written = await use.render(project, { frame: Math.max(0, Math.round(request.frame)), mode: request.mode, clipId: clip.id, outputPath });
    context.report('success', `截圖存好了：${written}`);
  } catch (reason) {
    failed(reason);
  }
}
