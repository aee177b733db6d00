// The preview's audio graph: each media element that needs gain above 1, pan, a mono channel mode or
// noise reduction is routed through Web Audio (one graph per element, made on first need and kept);
// other elements only get their volume and mute. One audio context serves all elements.
import { channelRouting, directElementLevel, needsAudioGraph, panGains, type PreviewAudioSettings } from '../model/audioLevels.ts';

export const AUDIO_GRAPH_CLOSED = '音訊預覽已關閉。';
export const AUDIO_GRAPH_UNSUPPORTED = '目前環境不支援音訊效果預覽。';
export const OUTPUT_DEVICE_UNSUPPORTED = '目前桌面 WebView 不支援在 app 內切換音訊輸出，請使用系統音訊設定。';

/** The Web Audio parts the graph uses (an AudioContext in the page, a fake in tests). */
export interface GraphAudioParam {
  value: number;
}
export interface GraphNode {
  connect(destination: GraphNode, output?: number, input?: number): unknown;
  disconnect(): void;
}
export interface GraphGainNode extends GraphNode {
  readonly gain: GraphAudioParam;
  channelCount: number;
  channelCountMode: string;
}
export interface GraphFilterNode extends GraphNode {
  type: string;
  readonly frequency: GraphAudioParam;
  readonly Q: GraphAudioParam;
}
export interface GraphOscillatorNode extends GraphNode {
  start(): void;
}
export interface GraphContext {
  readonly state: string;
  readonly sampleRate: number;
  readonly destination: GraphNode;
  createMediaElementSource(element: HTMLMediaElement): GraphNode;
  createGain(): GraphGainNode;
  createChannelSplitter(channels: number): GraphNode;
  createChannelMerger(channels: number): GraphNode;
  createBiquadFilter(): GraphFilterNode;
  createOscillator(): GraphOscillatorNode;
  resume(): Promise<void>;
  close(): Promise<void>;
  setSinkId?(deviceId: string): Promise<void>;
}

/** The part of a media element the graph touches. */
export interface GraphElement {
  volume: number;
  muted: boolean;
}

interface ElementGraph {
  readonly source: GraphNode;
  readonly input: GraphGainNode;
  readonly splitter: GraphNode;
  readonly left: GraphGainNode;
  readonly right: GraphGainNode;
  readonly merger: GraphNode;
  readonly highPass: GraphFilterNode;
  readonly lowPass: GraphFilterNode;
  readonly output: GraphGainNode;
  routing: string;
  filtered: boolean | undefined;
  connected: boolean;
}

export interface PreviewAudioGraph {
  /** Applies a clip's sound settings to an element, routing it through the graph when it needs it. */
  apply(element: GraphElement, settings: PreviewAudioSettings): void;
  /** Elements outside the set are disconnected and muted. */
  retain(elements: Iterable<GraphElement>): void;
  /** Resumes a suspended context; concurrent callers share one resume. */
  resume(): Promise<void>;
  setOutputDevice(deviceId: string): Promise<void>;
  hasGraph(element: GraphElement): boolean;
  /** Whether the audio context has been made (it is made on first need). */
  hasContext(): boolean;
  /** Closes the graph at the end of the current task unless `activate` is called before. */
  dispose(): void;
  activate(): void;
}

function defaultContext(): GraphContext | undefined {
  const constructor = (globalThis as { AudioContext?: new () => unknown }).AudioContext;
  return constructor ? (new constructor() as GraphContext) : undefined;
}

export function createPreviewAudioGraph(makeContext: () => GraphContext | undefined = defaultContext): PreviewAudioGraph {
  let context: GraphContext | undefined;
  let closed = false;
  let disposal: ReturnType<typeof setTimeout> | undefined;
  let resuming: Promise<void> | undefined;
  let deviceQueue: Promise<void> = Promise.resolve();
  let deviceWanted: { id: string; pending: Promise<void> } | undefined;
  const graphs = new Map<GraphElement, ElementGraph>();

  const ensureContext = (): GraphContext => {
    if (closed) throw new Error(AUDIO_GRAPH_CLOSED);
    if (context) return context;
    const made = makeContext();
    if (!made) throw new Error(AUDIO_GRAPH_UNSUPPORTED);
    // A silent oscillator keeps the context from going to sleep between clips.
    const keepAwake = made.createOscillator();
    const silence = made.createGain();
    silence.gain.value = 0;
    keepAwake.connect(silence);
    silence.connect(made.destination);
    keepAwake.start();
    context = made;
    return made;
  };

  const buildGraph = (element: GraphElement): ElementGraph => {
    const ctx = ensureContext();
    const source = ctx.createMediaElementSource(element as unknown as HTMLMediaElement);
    const input = ctx.createGain();
    input.channelCount = 2;
    input.channelCountMode = 'explicit';
    const splitter = ctx.createChannelSplitter(2);
    const left = ctx.createGain();
    const right = ctx.createGain();
    const merger = ctx.createChannelMerger(2);
    const highPass = ctx.createBiquadFilter();
    highPass.type = 'highpass';
    const lowPass = ctx.createBiquadFilter();
    lowPass.type = 'lowpass';
    const output = ctx.createGain();
    source.connect(input);
    input.connect(splitter);
    left.connect(merger, 0, 0);
    right.connect(merger, 0, 1);
    highPass.connect(lowPass);
    lowPass.connect(output);
    output.connect(ctx.destination);
    const graph: ElementGraph = { source, input, splitter, left, right, merger, highPass, lowPass, output, routing: '', filtered: undefined, connected: true };
    graphs.set(element, graph);
    return graph;
  };

  const route = (graph: ElementGraph, settings: PreviewAudioSettings) => {
    const routing = channelRouting(settings.channelMode);
    const key = `${routing.left}${routing.right}`;
    if (graph.routing !== key) {
      graph.splitter.disconnect();
      graph.splitter.connect(graph.left, routing.left, 0);
      graph.splitter.connect(graph.right, routing.right, 0);
      graph.routing = key;
    }
    const filtered = settings.noiseReduction !== undefined;
    if (graph.filtered !== filtered) {
      graph.merger.disconnect();
      graph.merger.connect(filtered ? graph.highPass : graph.output);
      graph.filtered = filtered;
    }
    if (settings.noiseReduction && context) {
      graph.highPass.frequency.value = settings.noiseReduction.highPassHz;
      graph.highPass.Q.value = settings.noiseReduction.q;
      graph.lowPass.frequency.value = Math.min(settings.noiseReduction.lowPassHz, context.sampleRate / 2);
      graph.lowPass.Q.value = settings.noiseReduction.q;
    }
    if (!graph.connected) {
      graph.output.connect(context?.destination as GraphNode);
      graph.connected = true;
    }
    const pan = panGains(settings.pan);
    graph.left.gain.value = pan.left;
    graph.right.gain.value = pan.right;
    graph.output.gain.value = settings.muted ? 0 : Math.max(0, Number.isFinite(settings.gain) ? settings.gain : 0);
  };

  return {
    apply(element, settings) {
      let graph = graphs.get(element);
      if (!graph) {
        if (!needsAudioGraph(settings)) {
          const level = directElementLevel(settings);
          element.volume = level.volume;
          element.muted = level.muted;
          return;
        }
        graph = buildGraph(element);
      }
      // Inside the graph the element plays at full level; the graph's output gain sets what is heard.
      element.volume = 1;
      element.muted = false;
      route(graph, settings);
    },
    retain(elements) {
      const kept = new Set(elements);
      for (const [element, graph] of graphs) {
        if (kept.has(element)) continue;
        if (graph.connected) {
          graph.output.disconnect();
          graph.connected = false;
        }
        graph.output.gain.value = 0;
        element.muted = true;
      }
    },
    resume() {
      let ctx: GraphContext;
      try {
        ctx = ensureContext();
      } catch (reason) {
        return Promise.reject(reason);
      }
      if (ctx.state !== 'suspended') return Promise.resolve();
      resuming ??= ctx.resume().finally(() => {
        resuming = undefined;
      });
      return resuming;
    },
    setOutputDevice(deviceId) {
      let ctx: GraphContext;
      try {
        ctx = ensureContext();
      } catch (reason) {
        return Promise.reject(reason);
      }
      if (typeof ctx.setSinkId !== 'function') return Promise.reject(new Error(OUTPUT_DEVICE_UNSUPPORTED));
      if (deviceWanted?.id === deviceId) return deviceWanted.pending;
      const pending = deviceQueue.catch(() => undefined).then(() => ctx.setSinkId?.(deviceId));
      deviceQueue = pending;
      deviceWanted = { id: deviceId, pending };
      return pending;
    },
    hasGraph(element) {
      return graphs.has(element);
    },
    hasContext() {
      return context !== undefined;
    },
    dispose() {
      if (disposal !== undefined || closed) return;
      disposal = setTimeout(() => {
        disposal = undefined;
        closed = true;
        for (const [element, graph] of graphs) {
          graph.output.disconnect();
          element.muted = true;
        }
        graphs.clear();
        void context?.close().catch(() => undefined);
        context = undefined;
      }, 0);
    },
    activate() {
      if (disposal !== undefined) clearTimeout(disposal);
      disposal = undefined;
    },
  };
}
