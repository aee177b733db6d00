// The editor of one effect-stack entry: the sliders, colours and menus of that layer or effect. Each
// control reports changed style keys (or the clip's advanced text for the extrusion).
import type { ReactElement, ReactNode } from 'react';
import { normalizeAdvancedText } from '../../../../../pages/ui/textPaint/advancedText.ts';
import { BEVEL_DIRECTIONS, BEVEL_STYLES, BEVEL_TECHNIQUES, bevelSettings } from '../../../../../pages/ui/textPaint/bevelLayers.ts';
import { updateShadowLayer } from '../../../../../pages/ui/textPaint/shadows.ts';
import {
  BevelEngineSelect,
  BevelProfileControls,
  ExtrusionDirectionSelect,
  ExtrusionPerspectiveControls,
  SurfaceTargetSelect,
} from '../../../../../pages/ui/textPaint/surfaceControls.tsx';
import { surfaceTarget } from '../../../../../pages/ui/textPaint/surfaces.ts';
import { defaultTextGoldDust, defaultTextLighting } from '../../../../../project/ui/model/text/paintLayers.ts';
import { shadowLayers, type TextStroke, type TextStyle } from '../../../../../project/ui/model/text/textStyle.ts';
import {
  CalloutSection,
  FillColorControl,
  FramePanel,
  GradientStopEditor,
  HollowSwitch,
  RangeControl,
  StrokePaintControl,
  TextureControl,
} from '../../../controls/index.ts';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import { extrusionStopsOf, setExtrusionStops } from '../../../editors/index.ts';
import { INSPECTOR_START_VALUES } from '../../model/filledTextStyle.ts';
import type { StyleStackEntry } from '../../model/styleStack.ts';
import { colorInputValue, type StylePartial } from '../../model/textStyleEdits.ts';

export interface StackEntryEditorProps {
  readonly entry: StyleStackEntry;
  readonly style: TextStyle;
  readonly advancedText?: unknown;
  readonly allowExtrusion: boolean;
  readonly onStyle: (partial: StylePartial) => void;
  readonly onAdvancedText: (value: unknown) => void;
  /** The media-fill picker the fill entry carries. */
  readonly mediaFillPicker?: ReactNode;
  readonly canvasSize?: { readonly width: number; readonly height: number };
  readonly text: string;
}

type Patch = Record<string, unknown>;

export function ColorField({ label, value, fallback, onChange }: { label: string; value: unknown; fallback: string; onChange: (color: string) => void }): ReactElement {
  return (
    <label className="stack-editor-color">
      <span>{label}</span>
      <input type="color" aria-label={label} value={colorInputValue(value, fallback)} onChange={(event) => onChange(event.currentTarget.value)} />
    </label>
  );
}

function Choice<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly { id: T; label: string }[];
  onChange: (value: T) => void;
}): ReactElement {
  return (
    <label className="stack-editor-choice">
      <span>{label}</span>
      <select aria-label={label} value={value} onChange={(event) => onChange(event.currentTarget.value as T)}>
        {options.map((option) => (
          <option key={option.id} value={option.id}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}

function Check({
  label,
  checked,
  disabled,
  title,
  onChange,
}: {
  label: string;
  checked: boolean;
  disabled?: boolean;
  title?: string;
  onChange: (checked: boolean) => void;
}): ReactElement {
  return (
    <label className="stack-editor-check" title={title}>
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.currentTarget.checked)} />
      <span>{label}</span>
    </label>
  );
}

const STROKE_POSITIONS = [
  { id: 'inside', label: '內側' },
  { id: 'center', label: '中間' },
  { id: 'outside', label: '外側' },
] as const;

function StrokeEditor({ stroke, style, onStyle }: { stroke: TextStroke; style: TextStyle; onStyle: (partial: StylePartial) => void }): ReactElement {
  const edit = (patch: Patch) => onStyle({ strokes: style.strokes.map((entry) => (entry.id === stroke.id ? { ...entry, ...patch } : entry)) });
  const replace = (next: TextStroke) => onStyle({ strokes: style.strokes.map((entry) => (entry.id === stroke.id ? next : entry)) });
  return (
    <>
      <StrokePaintControl stroke={stroke} onChange={replace} />
      <HollowSwitch stroke={stroke} onChange={replace} />
      <Choice
        label="位置"
        value={stroke.position ?? 'center'}
        options={STROKE_POSITIONS}
        onChange={(position) => edit({ position: position === 'center' ? undefined : position })}
      />
      <RangeControl label="粗細" value={stroke.width} min={0} max={300} step={1} onChange={(width) => edit({ width })} />
      <RangeControl label="透明度" value={stroke.opacity} min={0} max={1} step={0.01} onChange={(opacity) => edit({ opacity })} />
      <RangeControl label="位置 X" value={stroke.offsetX ?? 0} min={-200} max={200} step={1} resetValue={0} onChange={(offsetX) => edit({ offsetX })} />
      <RangeControl label="位置 Y" value={stroke.offsetY ?? 0} min={-200} max={200} step={1} resetValue={0} onChange={(offsetY) => edit({ offsetY })} />
      <RangeControl label="縮放" value={stroke.scale ?? 1} min={0.5} max={2} step={0.01} resetValue={1} onChange={(scale) => edit({ scale })} />
    </>
  );
}

function ShadowEditor({ id, style, onStyle }: { id: string; style: TextStyle; onStyle: (partial: StylePartial) => void }): ReactElement | null {
  const layer = shadowLayers(style).find((entry) => entry.id === id);
  if (!layer) return null;
  const edit = (patch: Patch) => onStyle({ shadows: updateShadowLayer(style, id, patch).shadows });
  return (
    <>
      <ColorField label="顏色" value={layer.color} fallback="#000000" onChange={(color) => edit({ color })} />
      <RangeControl label="X" name="陰影 X" value={layer.x} min={-100} max={100} step={1} onChange={(x) => edit({ x })} />
      <RangeControl label="Y" name="陰影 Y" value={layer.y} min={-100} max={100} step={1} onChange={(y) => edit({ y })} />
      <RangeControl label="柔和" value={layer.blur} min={0} max={80} step={1} onChange={(blur) => edit({ blur })} />
      <RangeControl label="濃度" value={layer.intensity ?? 1} min={0} max={5} step={0.05} resetValue={1} onChange={(intensity) => edit({ intensity })} />
      <RangeControl label="透明度" value={layer.opacity} min={0} max={1} step={0.01} onChange={(opacity) => edit({ opacity })} />
    </>
  );
}

function GlowEditor({ style, onStyle }: { style: TextStyle; onStyle: (partial: StylePartial) => void }): ReactElement {
  const glow = style.glow;
  const edit = (patch: Patch) => onStyle({ glow: { ...glow, ...patch } });
  // The glow's colour ramp; with fewer than two colours it starts from the glow colour at both ends.
  const colors = glow.colors && glow.colors.length >= 2 ? glow.colors : [glow.color, glow.color];
  const stops = glow.colors && glow.colors.length >= 2 ? glow.stops : [0, 100];
  return (
    <>
      <GradientStopEditor
        colors={colors}
        stops={stops}
        onChange={(change) => onStyle({ glow: { ...glow, color: change.colors[0], colors: change.colors, stops: change.stops, colorEnd: undefined } })}
      />
      <RangeControl label="範圍" value={glow.blur} min={0} max={1000} step={1} onChange={(blur) => edit({ blur })} />
      <RangeControl label="濃度" value={glow.intensity} min={0} max={10} step={0.05} onChange={(intensity) => edit({ intensity })} />
      <RangeControl label="透明度" value={glow.opacity} min={0} max={1} step={0.01} onChange={(opacity) => edit({ opacity })} />
    </>
  );
}

function LightingEditor({ style, onStyle }: { style: TextStyle; onStyle: (partial: StylePartial) => void }): ReactElement {
  const lighting = style.lighting ?? defaultTextLighting();
  const edit = (patch: Patch) => onStyle({ lighting: { ...lighting, ...patch } });
  return (
    <>
      <fieldset className="stack-editor-targets">
        <legend>作用在</legend>
        <Check label="字表面" checked={lighting.onFace} onChange={(onFace) => edit({ onFace })} />
        <Check label="字邊" checked={lighting.onBorder} onChange={(onBorder) => edit({ onBorder })} />
        <Check label="立體側面" checked={lighting.onSides} onChange={(onSides) => edit({ onSides })} />
        <Check label="浮雕" checked={lighting.onBevel} onChange={(onBevel) => edit({ onBevel })} />
      </fieldset>
      <RangeControl label="光源方向" value={lighting.angle} min={0} max={360} step={1} onChange={(angle) => edit({ angle })} />
      <RangeControl label="光源高度" value={lighting.height} min={5} max={90} step={1} onChange={(height) => edit({ height })} />
      <RangeControl label="高光強度" value={lighting.intensity} min={0} max={10} step={0.05} onChange={(intensity) => edit({ intensity })} />
      <RangeControl label="粗糙度" value={lighting.roughness} min={0} max={100} step={1} onChange={(roughness) => edit({ roughness })} />
      <RangeControl label="邊緣寬度" value={lighting.width} min={0} max={100} step={1} onChange={(width) => edit({ width })} />
      <RangeControl label="立體度" value={lighting.depth} min={0} max={100} step={1} onChange={(depth) => edit({ depth })} />
      <RangeControl label="暗部強度" value={lighting.ambient} min={0} max={1} step={0.01} onChange={(ambient) => edit({ ambient })} />
      <ColorField label="亮色" value={lighting.highlightColor} fallback="#ffffff" onChange={(highlightColor) => edit({ highlightColor })} />
      <ColorField label="暗色" value={lighting.shadeColor} fallback="#000000" onChange={(shadeColor) => edit({ shadeColor })} />
    </>
  );
}

function GoldDustEditor({ style, onStyle }: { style: TextStyle; onStyle: (partial: StylePartial) => void }): ReactElement {
  const dust = style.goldDust ?? defaultTextGoldDust();
  const edit = (patch: Patch) => onStyle({ goldDust: { ...dust, ...patch } });
  return (
    <>
      <ColorField label="顏色" value={dust.color} fallback="#ffd36a" onChange={(color) => edit({ color })} />
      <RangeControl label="多寡" value={dust.amount} min={0} max={100} step={1} onChange={(amount) => edit({ amount })} />
      <RangeControl label="大小" value={dust.size} min={1} max={30} step={0.5} onChange={(size) => edit({ size })} />
      <RangeControl label="飄散範圍" value={dust.spread} min={0} max={3} step={0.05} onChange={(spread) => edit({ spread })} />
      <RangeControl label="速度" value={dust.speed} min={0.1} max={4} step={0.05} onChange={(speed) => edit({ speed })} />
      <RangeControl label="亮度" value={dust.opacity} min={0} max={1} step={0.01} onChange={(opacity) => edit({ opacity })} />
    </>
  );
}

function BevelEditor({ style, extrusion, onStyle }: { style: TextStyle; extrusion: boolean; onStyle: (partial: StylePartial) => void }): ReactElement {
  const stored = style.bevel ?? INSPECTOR_START_VALUES.bevel;
  const bevel = bevelSettings(stored);
  const edit = (patch: Patch) => onStyle({ bevel: { ...stored, ...patch } });
  const profile = bevel.engine === 'profile';
  const hasLighting = style.lighting?.enabled === true;
  return (
    <>
      <SurfaceTargetSelect style={style} extrusionEnabled={extrusion} value={surfaceTarget(style, 'bevel', extrusion)} onChange={(target) => edit({ target })} />
      <BevelEngineSelect bevel={stored as Patch} onChange={edit} />
      {profile ? <BevelProfileControls bevel={stored as Patch} onChange={edit} /> : null}
      {profile ? null : <Choice label="樣式" value={bevel.style} options={BEVEL_STYLES} onChange={(value) => edit({ style: value === 'inner' ? undefined : value })} />}
      <Choice label="方向" value={bevel.direction} options={BEVEL_DIRECTIONS} onChange={(value) => edit({ direction: value === 'down' ? 'down' : undefined })} />
      {profile ? null : (
        <Choice label="技巧" value={bevel.technique} options={BEVEL_TECHNIQUES} onChange={(value) => edit({ technique: value === 'chisel' ? 'chisel' : undefined })} />
      )}
      <RangeControl label="大小" value={bevel.width} min={0} max={50} step={0.5} onChange={(width) => edit({ width })} />
      <RangeControl label="深度 %" value={bevel.strength} min={0} max={300} step={1} onChange={(strength) => edit({ strength })} />
      {profile ? null : <RangeControl label="柔化" value={bevel.soften} min={0} max={40} step={0.5} onChange={(size) => edit({ size })} />}
      <Check
        label="用光照的光源"
        checked={bevel.useGlobalLight}
        disabled={!hasLighting}
        title={hasLighting ? '角度、高度跟「光照」一樣，整張字卡只有一盞燈' : '先加「光照」才能連動'}
        onChange={(on) => edit({ useGlobalLight: on ? true : undefined })}
      />
      {bevel.useGlobalLight ? null : (
        <>
          <RangeControl label="光源角度" value={bevel.angle} min={0} max={360} step={1} onChange={(angle) => edit({ angle })} />
          <RangeControl label="光源高度" value={bevel.altitude} min={0} max={90} step={1} onChange={(altitude) => edit({ altitude })} />
        </>
      )}
      <ColorField label="亮面" value={bevel.highlightColor} fallback="#ffffff" onChange={(highlightColor) => edit({ highlightColor })} />
      <ColorField label="暗面" value={bevel.shadowColor} fallback="#000000" onChange={(shadowColor) => edit({ shadowColor })} />
      <RangeControl label="亮面透明度" value={bevel.highlightOpacity} min={0} max={1} step={0.01} onChange={(highlightOpacity) => edit({ highlightOpacity })} />
      <RangeControl label="暗面透明度" value={bevel.shadowOpacity} min={0} max={1} step={0.01} onChange={(shadowOpacity) => edit({ shadowOpacity })} />
    </>
  );
}

function InnerShadowEditor({ style, extrusion, onStyle }: { style: TextStyle; extrusion: boolean; onStyle: (partial: StylePartial) => void }): ReactElement {
  const inner = style.innerShadow ?? INSPECTOR_START_VALUES.innerShadow;
  const edit = (patch: Patch) => onStyle({ innerShadow: { ...inner, ...patch } });
  return (
    <>
      <SurfaceTargetSelect style={style} extrusionEnabled={extrusion} value={surfaceTarget(style, 'innerShadow', extrusion)} onChange={(target) => edit({ target })} />
      <ColorField label="顏色" value={inner.color} fallback="#000000" onChange={(color) => edit({ color })} />
      <RangeControl label="X" name="內陰影 X" value={inner.x} min={-100} max={100} step={1} onChange={(x) => edit({ x })} />
      <RangeControl label="Y" name="內陰影 Y" value={inner.y} min={-100} max={100} step={1} onChange={(y) => edit({ y })} />
      <RangeControl label="模糊" value={inner.blur} min={0} max={80} step={1} onChange={(blur) => edit({ blur })} />
      <RangeControl label="透明度" value={inner.opacity} min={0} max={1} step={0.01} onChange={(opacity) => edit({ opacity })} />
    </>
  );
}

const BOX_WIDTHS = [
  { id: 'auto', label: '依字' },
  { id: 'full', label: '滿版' },
  { id: 'custom', label: '自訂' },
] as const;

function BoxEditor({
  style,
  text,
  canvasSize,
  onStyle,
}: {
  style: TextStyle;
  text: string;
  canvasSize?: { width: number; height: number };
  onStyle: (partial: StylePartial) => void;
}): ReactElement {
  const box = style.backgroundBox;
  const edit = (patch: Patch) => onStyle({ backgroundBox: { ...box, ...patch } });
  const framed = style.callout.enabled && style.callout.frame !== undefined;
  return (
    <>
      <ColorField label="顏色" value={box.color} fallback="#000000" onChange={(color) => edit({ color })} />
      <ColorField label="外框" value={box.borderColor} fallback="#000000" onChange={(borderColor) => edit({ borderColor })} />
      <RangeControl label="透明度" value={box.opacity} min={0} max={1} step={0.01} onChange={(opacity) => edit({ opacity })} />
      {framed ? null : (
        <RangeControl
          label="圓角"
          value={box.borderRadius}
          min={0}
          max={Math.max(600, box.borderRadius)}
          step={1}
          allowOverflow
          onChange={(borderRadius) => edit({ borderRadius })}
        />
      )}
      <RangeControl label="外框寬度" value={box.borderWidth} min={0} max={24} step={1} onChange={(borderWidth) => edit({ borderWidth })} />
      <RangeControl label="左右內距" value={box.paddingX} min={0} max={120} step={1} onChange={(paddingX) => edit({ paddingX })} />
      {box.heightMode === 'custom' ? null : <RangeControl label="上下內距" value={box.paddingY} min={0} max={120} step={1} onChange={(paddingY) => edit({ paddingY })} />}
      {framed ? (
        <>
          <FramePanel style={style} text={text} canvasSize={canvasSize} onChange={onStyle} />
          <p className="stack-editor-note">形狀框的寬高與尺寸連結請在「框與連結」調整。</p>
        </>
      ) : (
        <>
          <Choice label="寬度" value={box.widthMode} options={BOX_WIDTHS} onChange={(widthMode) => edit({ widthMode })} />
          {box.widthMode === 'custom' ? (
            <RangeControl label="底框寬度" value={box.widthPercent ?? 82} min={10} max={100} step={1} onChange={(widthPercent) => edit({ widthPercent })} />
          ) : null}
        </>
      )}
      <CalloutSection style={style} onChange={onStyle} />
    </>
  );
}

function ExtrusionEditor({ advancedText, onAdvancedText }: { advancedText: unknown; onAdvancedText: (value: unknown) => void }): ReactElement {
  const text = normalizeAdvancedText(advancedText);
  const edit = (patch: Patch) => onAdvancedText(normalizeAdvancedText({ ...text, ...patch }));
  return (
    <>
      <ExtrusionDirectionSelect layout={text} onChange={edit} />
      <GradientStopEditor
        {...extrusionStopsOf(text)}
        onChange={(change) => onAdvancedText(setExtrusionStops({ advancedText: text } as unknown as Clip, change).advancedText)}
      />
      {text.extrusionMode === 'perspective' ? (
        <ExtrusionPerspectiveControls layout={text as unknown as Patch} onChange={edit} />
      ) : (
        <>
          <RangeControl label="深度" value={text.extrusionDepth} min={1} max={60} step={1} onChange={(extrusionDepth) => edit({ extrusionDepth })} />
          <RangeControl label="角度" value={text.extrusionAngle} min={0} max={360} step={1} onChange={(extrusionAngle) => edit({ extrusionAngle })} />
        </>
      )}
    </>
  );
}

export function StackEntryEditor({
  entry,
  style,
  advancedText,
  allowExtrusion,
  onStyle,
  onAdvancedText,
  mediaFillPicker,
  canvasSize,
  text,
}: StackEntryEditorProps): ReactElement | null {
  const extrusion = allowExtrusion && normalizeAdvancedText(advancedText).extrusionEnabled;
  let body: ReactNode = null;
  switch (entry.kind) {
    case 'fill':
      body = (
        <>
          <FillColorControl
            paint={{ color: style.color, gradient: style.gradient, texture: style.texture }}
            label="本體顏色"
            onChange={(change) => onStyle({ ...change })}
          />
          <TextureControl paint={{ color: style.color, gradient: style.gradient, texture: style.texture }} onChange={(change) => onStyle({ ...change })} />
          {mediaFillPicker}
        </>
      );
      break;
    case 'stroke': {
      const stroke = style.strokes.find((candidate) => candidate.id === entry.id);
      body = stroke ? <StrokeEditor stroke={stroke} style={style} onStyle={onStyle} /> : null;
      break;
    }
    case 'shadow':
      body = entry.id ? <ShadowEditor id={entry.id} style={style} onStyle={onStyle} /> : null;
      break;
    case 'glow':
      body = <GlowEditor style={style} onStyle={onStyle} />;
      break;
    case 'lighting':
      body = <LightingEditor style={style} onStyle={onStyle} />;
      break;
    case 'goldDust':
      body = <GoldDustEditor style={style} onStyle={onStyle} />;
      break;
    case 'bevel':
      body = <BevelEditor style={style} extrusion={extrusion} onStyle={onStyle} />;
      break;
    case 'innerShadow':
      body = <InnerShadowEditor style={style} extrusion={extrusion} onStyle={onStyle} />;
      break;
    case 'backgroundBox':
      body = <BoxEditor style={style} text={text} canvasSize={canvasSize} onStyle={onStyle} />;
      break;
    case 'extrusion':
      body = <ExtrusionEditor advancedText={advancedText} onAdvancedText={onAdvancedText} />;
      break;
  }
  return (
    <div className="stack-entry-editor" role="group" aria-label={`${entry.label}設定`}>
      {body}
    </div>
  );
}
