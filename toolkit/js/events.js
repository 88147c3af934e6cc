// Page side of shell events. A page callback gets an id that
// "plugin:event|listen" passes to the shell; the shell delivers each event
// through deliverEvent. listen(event, handler, target) resolves with a
// function that removes the listener.
const eventHandlers = new Map();
let nextEventHandler = 1;
const eventApi = {
  registerCallback: (callback) => {
    const id = nextEventHandler++;
    eventHandlers.set(id, callback);
    return id;
  },
  unregisterCallback: (id) => eventHandlers.delete(id),
  deliverEvent: (delivery) => {
    const callback = eventHandlers.get(delivery?.handler);
    if (callback) callback({ event: delivery.event, id: delivery.id, payload: delivery.payload });
  },
  listen: async (event, handler, target = undefined) => {
    const id = eventApi.registerCallback(handler);
    const eventId = await invoke("plugin:event|listen", { event, target, handler: id });
    return () => {
      eventApi.unregisterCallback(id);
      return invoke("plugin:event|unlisten", { event, eventId });
    };
  },
};
