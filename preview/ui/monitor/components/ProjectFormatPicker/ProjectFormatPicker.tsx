// The project's picture format in the monitor header: a trigger naming the format, and a modal with
// the platform presets by group and a manual even-sided size. A chosen format goes to the owner.
import { useEffect, useRef, useState } from 'react';
import { TopLayerModal } from '../../../../../pages/ground/modal/TopLayerModal.tsx';
import { formatLabel, MAX_CANVAS_SIDE, MIN_CANVAS_SIDE } from '../../../../../project/ui/model/canvas.ts';
import { manualFormat, manualRatioText, presetGroups, type ProjectFormat } from '../../model/projectFormatPicker.ts';

export interface ProjectFormatPickerProps {
  readonly value: ProjectFormat;
  readonly onChange: (format: ProjectFormat) => void;
}

export function ProjectFormatPicker({ value, onChange }: ProjectFormatPickerProps) {
  const [open, setOpen] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const close = () => {
    setOpen(false);
    triggerRef.current?.focus();
  };
  const choose = (format: ProjectFormat) => {
    onChange(format);
    close();
  };
  return (
    <>
      <button ref={triggerRef} type="button" className="project-format-trigger" aria-haspopup="dialog" aria-expanded={open} onClick={() => setOpen(true)}>
        {`專案格式：${formatLabel(value.aspectRatio, value.canvasSize)}`}
      </button>
      {open && (
        <TopLayerModal label="選擇畫面格式" onDismiss={close}>
          <FormatDialog value={value} onChoose={choose} onClose={close} />
        </TopLayerModal>
      )}
    </>
  );
}

/** One side of the manual size: even pixels within the canvas limits. */
function SideField({
  text,
  label,
  value,
  onChange,
}: {
  readonly text: string;
  readonly label: string;
  readonly value: string;
  readonly onChange: (value: string) => void;
}) {
  return (
    <label>
      {text}
      <input
        type="number"
        aria-label={label}
        min={MIN_CANVAS_SIDE}
        max={MAX_CANVAS_SIDE}
        step={2}
        value={value}
        onChange={(event) => onChange(event.currentTarget.value)}
      />
    </label>
  );
}

/** The preview box of a preset: its shape within 40 px. */
function shapeSize(width: number, height: number): { readonly width: string; readonly height: string } {
  const scale = 40 / Math.max(width, height);
  return { width: `${Math.round(width * scale)}px`, height: `${Math.round(height * scale)}px` };
}

function FormatDialog({ value, onChoose, onClose }: { readonly value: ProjectFormat; readonly onChoose: (format: ProjectFormat) => void; readonly onClose: () => void }) {
  const firstPreset = useRef<HTMLButtonElement>(null);
  const [width, setWidth] = useState(String(value.canvasSize.width));
  const [height, setHeight] = useState(String(value.canvasSize.height));
  const [problem, setProblem] = useState<string | null>(null);
  // Opening the modal focuses its first control, the close button, unless another is marked autofocus.
  useEffect(() => {
    firstPreset.current?.setAttribute('autofocus', '');
    firstPreset.current?.focus();
  }, []);
  const typedWidth = width.trim() === '' ? Number.NaN : Number(width);
  const typedHeight = height.trim() === '' ? Number.NaN : Number(height);
  const applyManual = () => {
    const result = manualFormat(typedWidth, typedHeight);
    if ('problem' in result) setProblem(result.problem || '格式尺寸無效。');
    else onChoose(result.format);
  };
  let first = true;
  return (
    <div
      className="project-format-dialog"
      role="dialog"
      aria-modal="true"
      aria-labelledby="project-format-title"
      onKeyDown={(event) => {
        // Escape closes here, before the editor's keys can take it.
        if (event.key !== 'Escape') return;
        event.preventDefault();
        event.stopPropagation();
        onClose();
      }}
    >
      <header className="project-format-head">
        <div>
          <span className="project-format-kicker">PROJECT FORMAT</span>
          <h2 id="project-format-title">選擇畫面格式</h2>
          <p className="project-format-note">依平台選擇常用尺寸，也可以手動輸入自己的畫布。</p>
        </div>
        <button type="button" className="project-format-close" aria-label="關閉格式選擇視窗" onClick={onClose}>
          ×
        </button>
      </header>
      {presetGroups().map(({ group, presets }) => (
        <section key={group} className="project-format-group">
          <h3>{group}</h3>
          <div className="project-format-grid">
            {presets.map((preset) => {
              const selected = preset.aspectRatio === value.aspectRatio && preset.width === value.canvasSize.width && preset.height === value.canvasSize.height;
              const ref = first ? firstPreset : undefined;
              first = false;
              return (
                <button
                  key={preset.id}
                  ref={ref}
                  type="button"
                  className={selected ? 'project-format-preset is-selected' : 'project-format-preset'}
                  aria-label={`${preset.label}，${preset.width}×${preset.height}`}
                  aria-pressed={selected}
                  onClick={() => onChoose({ aspectRatio: preset.aspectRatio, canvasSize: { width: preset.width, height: preset.height } })}
                >
                  <span className="project-format-shape" aria-hidden="true">
                    <span style={shapeSize(preset.width, preset.height)} />
                  </span>
                  <span className="project-format-label">{preset.label}</span>
                  <span className="project-format-size">{`${preset.aspectRatio} · ${preset.width}×${preset.height}`}</span>
                  <span className="project-format-description">{preset.description}</span>
                  {selected && (
                    <span className="project-format-check" aria-hidden="true">
                      ✓
                    </span>
                  )}
                </button>
              );
            })}
          </div>
        </section>
      ))}
      <section className="project-format-group project-format-manual">
        <h3>手動格式</h3>
        <p className="project-format-note">輸入偶數寬高，適合特殊平台或自己的版型。</p>
        <div className="project-format-manual-row">
          <SideField text="寬度" label="手動格式寬度" value={width} onChange={(value) => (setWidth(value), setProblem(null))} />
          <SideField text="高度" label="手動格式高度" value={height} onChange={(value) => (setHeight(value), setProblem(null))} />
          <span className="project-format-ratio">{manualRatioText(typedWidth, typedHeight)}</span>
          <button type="button" className="project-format-apply" onClick={applyManual}>
            套用手動格式
          </button>
        </div>
        {problem && (
          <p className="project-format-problem" role="alert">
            {problem}
          </p>
        )}
      </section>
    </div>
  );
}
