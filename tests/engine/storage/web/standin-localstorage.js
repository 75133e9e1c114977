// Loaded before the localStorage check (--pre-js): a window.localStorage as browsers behave, for node,
// which has none. Its quota counts UTF-16 units of keys and values, as browsers do.
globalThis.pdInstallLocalStorage = function() {
  var items = new Map();
  var used = function() {
    var total = 0;
    items.forEach(function(value, key) { total += key.length + value.length; });
    return total;
  };
  var store = {
    quota: Infinity,
    throwOther: false,
    get length() { return items.size; },
    key: function(i) { var keys = Array.from(items.keys()); return i < keys.length ? keys[i] : null; },
    getItem: function(k) { k = String(k); return items.has(k) ? items.get(k) : null; },
    setItem: function(k, v) {
      if (store.throwOther) {
        throw new TypeError("something else went wrong");
      }
      k = String(k);
      v = String(v);
      var old = items.has(k) ? k.length + items.get(k).length : 0;
      if (used() - old + k.length + v.length > store.quota) {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      }
      items.set(k, v);
    },
    removeItem: function(k) { items.delete(String(k)); },
  };
  Object.defineProperty(globalThis, "localStorage", {configurable: true, get: function() { return store; }});
};

// Storage blocked for the site: touching localStorage throws.
globalThis.pdBlockLocalStorage = function() {
  Object.defineProperty(globalThis, "localStorage", {
    configurable: true,
    get: function() { throw new DOMException("The operation is insecure.", "SecurityError"); },
  });
};
