// The scopes panel: the luma waveform, the RGB parade or the vectorscope of the program frame at the
// playhead as export renders it, with the exposure warnings. The View menu's 示波器 item (or the window
// event "korvel-toggle-scopes") opens and closes it; it reads the frame on opening, after the playhead
// has rested and on ↻, and redraws from the stored picture when the mode changes.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useOfferedUiServices } from '../../../../../editing/ui/actions/dispatcher.tsx';
import { fileUrlForPath } from '../../../../../pages/ground/bridge/fileUrlForPath.ts';
import { renderStatus, renderStill } from '../../../../../pages/ui/render/index.ts';
import { exposureText, SCOPE_CANVAS, scopeAnalysisSize, scopePixels, type ScopeMode, type ScopePicture } from '../../model/scopeAnalysis.ts';
import { createScopeReader, type ScopeReaderServices, type ScopeReading } from '../../model/scopeReader.ts';

/** The window event the View menu's scopes item sends. */
export const TOGGLE_SCOPES_EVENT = 'korvel-toggle-scopes';

const MODES: readonly { readonly mode: ScopeMode; readonly label: string }[] = [
  { mode: 'waveform', label: '波形' },
  { mode: 'parade', label: 'RGB' },
  { mode: 'vector', label: '向量' },
];

/** Loads a written still through the page's file address and reads it 320 pixels wide. */
export function loadScopePicture(path: string): Promise<ScopePicture> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => {
      const size = scopeAnalysisSize(image.naturalWidth, image.naturalHeight);
      const canvas = document.createElement('canvas');
      canvas.width = size.width;
      canvas.height = size.height;
      const context = canvas.getContext('2d', { willReadFrequently: true });
      if (!context) {
        reject(new Error('讀不到這一格。'));
        return;
      }
      context.drawImage(image, 0, 0, size.width, size.height);
      resolve({ ...size, data: context.getImageData(0, 0, size.width, size.height).data });
    };
    image.onerror = () => reject(new Error('讀不到這一格。'));
    const url = fileUrlForPath(path);
    image.src = `${url}${url.includes('?') ? '&' : '?'}t=${Date.now()}`;
  });
}

const SERVICE: ScopeReaderServices = {
  outputRoot: async () => (await renderStatus()).outputRoot,
  renderStill: (project, fields) => renderStill(project, { ...fields }),
  loadPicture: loadScopePicture,
};

function drawGuides(context: CanvasRenderingContext2D, mode: ScopeMode): void {
  const { width, height } = SCOPE_CANVAS[mode];
  context.lineWidth = 1;
  context.font = '9px sans-serif';
  if (mode === 'vector') {
    context.strokeStyle = 'rgba(255, 255, 255, 0.15)';
    context.beginPath();
    context.arc(width / 2, height / 2, width / 2 - 1, 0, Math.PI * 2);
    context.moveTo(width / 2, 0);
    context.lineTo(width / 2, height);
    context.moveTo(0, height / 2);
    context.lineTo(width, height / 2);
    context.stroke();
    // The skin-tone line at 123°, counter-clockwise from the positive x axis.
    const angle = (123 * Math.PI) / 180;
    const radius = width / 2 - 1;
    context.strokeStyle = 'rgba(255, 190, 140, 0.6)';
    context.beginPath();
    context.moveTo(width / 2, height / 2);
    context.lineTo(width / 2 + Math.cos(angle) * radius, height / 2 - Math.sin(angle) * radius);
    context.stroke();
    context.fillStyle = 'rgba(255, 190, 140, 0.6)';
    context.fillText('膚色', width / 2 + Math.cos(angle) * radius * 0.7, height / 2 - Math.sin(angle) * radius * 0.7);
    return;
  }
  for (const percent of [0, 25, 50, 75, 100]) {
    const y = Math.min(height - 0.5, Math.max(0.5, height - (percent / 100) * height));
    context.strokeStyle = 'rgba(255, 255, 255, 0.12)';
    context.beginPath();
    context.moveTo(0, y);
    context.lineTo(width, y);
    context.stroke();
    context.fillStyle = 'rgba(255, 255, 255, 0.45)';
    context.fillText(String(percent), 2, Math.max(9, Math.min(height - 2, y - 2)));
  }
}

export interface ScopesPanelProps {
  readonly project: { readonly clips: readonly unknown[] };
  readonly playheadFrame: number;
  readonly onClose: () => void;
  readonly services?: ScopeReaderServices;
}

export function ScopesPanel({ project, playheadFrame, onClose, services = SERVICE }: ScopesPanelProps) {
  const [mode, setMode] = useState<ScopeMode>('waveform');
  const [reading, setReading] = useState<ScopeReading>({ status: '' });
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const latest = useRef({ project, playheadFrame });
  latest.current = { project, playheadFrame };
  const reader = useMemo(() => createScopeReader(services, setReading), [services]);
  useEffect(() => () => reader.close(), [reader]);
  // Opening reads at once; later playhead moves wait for the playhead to rest.
  const opened = useRef(false);
  useEffect(() => {
    if (!opened.current) {
      opened.current = true;
      reader.read(latest.current.project, playheadFrame);
    } else {
      reader.playheadMoved(latest.current.project, playheadFrame);
    }
  }, [reader, playheadFrame]);

  const { picture } = reading;
  useEffect(() => {
    const canvas = canvasRef.current;
    const context = canvas?.getContext('2d');
    if (!canvas || !context) return;
    const { width, height } = SCOPE_CANVAS[mode];
    canvas.width = width;
    canvas.height = height;
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    if (picture) {
      const pixels = scopePixels(mode, picture);
      context.putImageData(new ImageData(new Uint8ClampedArray(pixels.data), width, height), 0, 0);
    }
    drawGuides(context, mode);
  }, [mode, picture]);

  const footer = reading.status || (reading.stats ? exposureText(reading.stats) : '');
  return (
    <section className="scopes-panel" aria-label="示波器" data-scope-mode={mode} data-scope-drawn={picture ? 'true' : 'false'}>
      <header className="scopes-panel-header">
        <strong>示波器</strong>
        <div className="scopes-panel-tabs" role="tablist">
          {MODES.map((entry) => (
            <button
              key={entry.mode}
              type="button"
              role="tab"
              aria-selected={mode === entry.mode}
              className={mode === entry.mode ? 'is-active' : ''}
              onClick={() => setMode(entry.mode)}
            >
              {entry.label}
            </button>
          ))}
        </div>
        <button type="button" className="scopes-panel-refresh" title="重新讀這一格" onClick={() => reader.read(latest.current.project, latest.current.playheadFrame)}>
          ↻
        </button>
        <button type="button" className="scopes-panel-close" aria-label="關閉示波器" onClick={onClose}>
          ✕
        </button>
      </header>
      <canvas ref={canvasRef} className={`scopes-panel-canvas is-${mode}`} />
      <footer className="scopes-panel-footer">
        <span className="scopes-panel-status" role="status">
          {footer}
        </span>
        <span className="scopes-panel-note">停下來時更新；顯示的是輸出後的樣子（含字卡、效果）</span>
      </footer>
    </section>
  );
}

/** Holds the panel's open state, offered to the View menu and the window event. */
export function ScopesHost({ project, playheadFrame }: { readonly project: { readonly clips: readonly unknown[] }; readonly playheadFrame: number }) {
  const [open, setOpen] = useState(false);
  useOfferedUiServices({ toggleScopes: () => setOpen((value) => !value) });
  useEffect(() => {
    const toggle = () => setOpen((value) => !value);
    window.addEventListener(TOGGLE_SCOPES_EVENT, toggle);
    return () => window.removeEventListener(TOGGLE_SCOPES_EVENT, toggle);
  }, []);
  if (!open) return null;
  return <ScopesPanel project={project} playheadFrame={playheadFrame} onClose={() => setOpen(false)} />;
}
